/*
 * Empties GL's pending errors into the log; it loops because glGetError hands back one recorded
 * flag per call.
 */
#include "engine/render/gles2/GL.h"

#include "engine/base/Log.h"

namespace engine::gles2 {

bool checkGLError(const char* call, const char* file, int line) {
    bool clean = true;
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        logError("gl", "GL error 0x%04x after %s (%s:%d)", error, call, file, line);
        clean = false;
    }
    return clean;
}

}  // namespace engine::gles2
