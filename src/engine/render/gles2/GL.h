#pragma once

// The only header that pulls in the GL API; it is included by files under render/gles2/ alone.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace engine::gles2 {

/// Reads every pending GL error and logs each one with the call text and place. Returns true when there was none.
bool checkGLError(const char* call, const char* file, int line);

}  // namespace engine::gles2

// Wraps every GL call; debug builds log any error the call raised, release builds run the bare call.
#ifndef NDEBUG
#define GL_CHECK(call)                                            \
    do {                                                          \
        call;                                                     \
        ::engine::gles2::checkGLError(#call, __FILE__, __LINE__); \
    } while (0)
#else
#define GL_CHECK(call) \
    do {               \
        call;          \
    } while (0)
#endif
