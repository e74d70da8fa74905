#include "engine/base/Log.h"
#include "engine/render/GLContext.h"
#include "engine/render/gles2/GL.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#endif

namespace engine {

GLContext::~GLContext() = default;

namespace {

class EglOffscreenContext final : public GLContext {
public:
    EglOffscreenContext(EGLDisplay display, EGLSurface surface, EGLContext context)
        : display_(display), surface_(surface), context_(context) {}
    ~EglOffscreenContext() override {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
        if (surface_ != EGL_NO_SURFACE) {
            eglDestroySurface(display_, surface_);
        }
        eglTerminate(display_);
        eglReleaseThread();
    }
    bool makeCurrent() override { return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE; }
    // Nothing is shown, but each frame's work must still be finished: a deferring driver (Mesa's llvmpipe) keeps
    // every frame's commands, and with a mere flush runs ahead with several frames in memory.
    void swapBuffers() override { GL_CHECK(glFinish()); }

private:
    EGLDisplay display_;
    EGLSurface surface_;
    EGLContext context_;
};

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
int pinDriver(dl_phdr_info* info, size_t, void*) {
    const char* path = info->dlpi_name;
    if (path == nullptr || std::strstr(path, "/dri/") == nullptr) {
        return 0;
    }
    // RTLD_NOLOAD: only a driver that is already loaded; RTLD_NODELETE: it then stays to the end of the process.
    // The extra reference is never closed on purpose.
    if (dlopen(path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr) {
        logDebug("render", "GL driver %s stays loaded until exit", path);
    }
    return 0;
}
#endif

// Mesa loads its driver (and LLVM under it) with dlopen during eglInitialize and unloads it again at eglTerminate.
// What the driver allocates once at start-up (under a pthread_once) is held by the driver's own globals; after the
// unload those globals are gone, so the leak checker of sanitizer builds reports the block as a leak from an
// "unknown module", on some machines and not others. Keeping the driver mapped until exit keeps that memory
// reachable and lets any real leak of the driver name the driver. Once per process: Mesa loads the same driver again
// for every display. Every context is made after its driver was loaded, so its constructor does it.
void keepDriverLoaded() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    static const bool pinned = [] {
        dl_iterate_phdr(pinDriver, nullptr);
        return true;
    }();
    (void)pinned;
#endif
}

}  // namespace

GLContext::GLContext() {
    keepDriverLoaded();
}

#ifdef __EMSCRIPTEN__

// The browser draws on the page's canvas only (the window's context, made by SDL); it has no offscreen surfaces.
std::unique_ptr<GLContext> GLContext::createOffscreen() {
    logError("render", "the browser has no offscreen GL context");
    return nullptr;
}

#else

namespace {

EGLDisplay openDisplay() {
    // Surfaceless first: it needs neither X nor Wayland, which is what headless runs and CI have.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay != nullptr) {
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (display != EGL_NO_DISPLAY && eglInitialize(display, &major, &minor) == EGL_TRUE) {
            return display;
        }
    }
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0;
    if (display != EGL_NO_DISPLAY && eglInitialize(display, &major, &minor) == EGL_TRUE) {
        return display;
    }
    return EGL_NO_DISPLAY;
}

}  // namespace

std::unique_ptr<GLContext> GLContext::createOffscreen() {
    EGLDisplay display = openDisplay();
    if (display == EGL_NO_DISPLAY) {
        logError("render", "no EGL display available (is Mesa's libegl-mesa0 installed?)");
        return nullptr;
    }
    if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) {
        logError("render", "EGL cannot bind the GL ES API (error 0x%x)", eglGetError());
        eglTerminate(display);
        return nullptr;
    }
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_ES2_BIT,
                                    EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_ALPHA_SIZE,
                                    8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglChooseConfig(display, configAttribs, &config, 1, &count) != EGL_TRUE || count < 1) {
        logError("render", "EGL offers no RGBA8 GL ES 2.0 pbuffer configuration");
        eglTerminate(display);
        return nullptr;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        logError("render", "eglCreateContext failed (error 0x%x)", eglGetError());
        eglTerminate(display);
        return nullptr;
    }
    // A 1x1 pbuffer keeps the default framebuffer valid; all real drawing goes to framebuffer objects.
    const EGLint pbufferAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, pbufferAttribs);
    auto result = std::make_unique<EglOffscreenContext>(display, surface, context);
    if (!result->makeCurrent()) {
        logError("render", "eglMakeCurrent failed (error 0x%x)", eglGetError());
        return nullptr;
    }
    logDebug("render", "offscreen GL context: %s", describeCurrent().c_str());
    return result;
}

#endif  // __EMSCRIPTEN__

std::string GLContext::describeCurrent() {
    const auto* renderer = reinterpret_cast<const char*>(GL_CHECK_VALUE(glGetString(GL_RENDERER)));
    const auto* version = reinterpret_cast<const char*>(GL_CHECK_VALUE(glGetString(GL_VERSION)));
    if (renderer == nullptr || version == nullptr) {
        return {};
    }
    return std::string(renderer) + " / " + version;
}

}  // namespace engine
