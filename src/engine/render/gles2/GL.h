#pragma once

// The only header that pulls in the GL API; it is included by files under render/gles2/ alone.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace engine::gles2 {

/// Reads every pending GL error and logs each one with the call text and place. Returns true when there was none.
bool checkGLError(const char* call, const char* file, int line);

/// Runs a GL call that returns a value, checking for errors afterwards like GL_CHECK.
template <typename F>
auto checkedValue(F&& call, [[maybe_unused]] const char* text, [[maybe_unused]] const char* file,
                  [[maybe_unused]] int line) {
    auto value = call();
#ifndef NDEBUG
    checkGLError(text, file, line);
#endif
    return value;
}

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

// GL_CHECK for calls whose result is used: `GLuint shader = GL_CHECK_VALUE(glCreateShader(type));`
#define GL_CHECK_VALUE(call) ::engine::gles2::checkedValue([&] { return call; }, #call, __FILE__, __LINE__)
