#pragma once

#include <memory>
#include <string>

namespace engine {

/// A GL ES 2.0 context the renderer draws with. The offscreen kind serves headless runs and tests; the app layer
/// supplies its own subclass around a window's context. Only one context is used per process.
class GLContext {
public:
    virtual ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    /// Makes the context current on the calling thread. Returns false when that fails.
    virtual bool makeCurrent() = 0;
    /// Shows the finished frame; offscreen contexts finish the frame's queued GL work (glFinish), so
    /// a deferring software driver holds one frame at a time.
    virtual void swapBuffers() {}

    /// An offscreen context through EGL (Mesa's surfaceless platform, or a 1x1 pbuffer on the default display),
    /// already current. Draw into a RenderTarget. Returns null, with the reason in the log, when no GL ES 2.0
    /// context can be had.
    static std::unique_ptr<GLContext> createOffscreen();

    /// The current context's renderer and version text, e.g. "llvmpipe (...) / OpenGL ES 3.2 Mesa"; "" when none.
    static std::string describeCurrent();

protected:
    /// Keeps the GL driver that the new context runs on loaded until the process ends (sanitizer builds need its
    /// code mapped at exit); call it once the driver's context exists.
    GLContext();
};

}  // namespace engine
