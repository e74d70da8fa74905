#pragma once

// The only header that pulls in the GL API; it is included by files under render/gles2/ alone.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace engine::gles2 {

/// Memory the GL driver allocates inside one of its calls is the driver's. Mesa's software rasteriser keeps some of
/// it for the life of the process, reachable only from its generated code, which the leak checker of sanitizer
/// builds cannot follow; every GL call therefore runs with leak tracking paused. Our own allocations never happen
/// inside a driver call, so they stay checked. Costs nothing in builds without the address sanitizer.
struct DriverCallScope {
#if defined(__SANITIZE_ADDRESS__)
    DriverCallScope() {
        __lsan_disable();
    }
    ~DriverCallScope() {
        __lsan_enable();
    }
    DriverCallScope(const DriverCallScope&) = delete;
    DriverCallScope& operator=(const DriverCallScope&) = delete;
#endif
};

/// Reads every pending GL error and logs each one with the call text and place. Returns true when there was none.
bool checkGLError(const char* call, const char* file, int line);

/// Runs a GL call that returns a value, checking for errors afterwards like GL_CHECK.
template <typename F>
auto checkedValue(F&& call, [[maybe_unused]] const char* text, [[maybe_unused]] const char* file,
                  [[maybe_unused]] int line) {
    [[maybe_unused]] DriverCallScope scope;
    auto value = call();
#ifndef NDEBUG
    checkGLError(text, file, line);
#endif
    return value;
}

}  // namespace engine::gles2

// Wraps every GL call; debug builds log any error the call raised, release builds run the bare call.
#ifndef NDEBUG
#define GL_CHECK(call)                                                  \
    do {                                                                \
        [[maybe_unused]] ::engine::gles2::DriverCallScope driverScope_; \
        call;                                                           \
        ::engine::gles2::checkGLError(#call, __FILE__, __LINE__);       \
    } while (0)
#else
#define GL_CHECK(call)                                                  \
    do {                                                                \
        [[maybe_unused]] ::engine::gles2::DriverCallScope driverScope_; \
        call;                                                           \
    } while (0)
#endif

// GL_CHECK for calls whose result is used: `GLuint shader = GL_CHECK_VALUE(glCreateShader(type));`
#define GL_CHECK_VALUE(call) ::engine::gles2::checkedValue([&] { return call; }, #call, __FILE__, __LINE__)
