/*
 * Keeps the current application object and the GL context attributes in file-level variables
 * behind static accessors.
 */
#include "engine/director/Application.h"

#include "engine/base/Log.h"

namespace engine {

namespace {
Application* gApplication = nullptr;
GLContextAttrs gAttrs;
}  // namespace

Application::Application() {
    ENGINE_ASSERT(gApplication == nullptr, "a second application object; the newer one is used");
    gApplication = this;
}

Application::~Application() {
    // An older object being destroyed must not clear the pointer to a newer one.
    if (gApplication == this) {
        gApplication = nullptr;
    }
}

Application* Application::getInstance() {
    return gApplication;
}

void Application::setGLContextAttrs(const GLContextAttrs& attrs) {
    gAttrs = attrs;
}

GLContextAttrs Application::getGLContextAttrs() {
    return gAttrs;
}

}  // namespace engine
