#pragma once

#include <memory>
#include <string>

#include "engine/app/WindowInput.h"
#include "engine/base/Colors.h"
#include "engine/base/RefPtr.h"
#include "engine/director/ViewMetrics.h"
#include "engine/render/GLContext.h"
#include "engine/render/RenderTarget.h"

struct SDL_Window;

namespace engine {

class Image;
class Renderer;

struct GLViewOptions {
    /// No window: an offscreen GL context and a frame buffer of frameSize pixels.
    bool headless = false;
    /// Window size, or the frame size when headless, in pixels.
    Size frameSize{640, 480};
    /// The design area the scene is laid out in, points (no-border policy); empty: the frame size.
    Size designSize;
    /// The window's title (the app's name).
    std::string title;
    /// A window that covers the whole screen at the desktop's resolution (ignored when headless).
    bool fullscreen = false;
    /// Depth and stencil bits of the window's context.
    int depthBits = 24;
    int stencilBits = 8;
};

/// The surface the game draws on: a resizable window with a GL ES 2.0 context when a display exists, otherwise
/// (or when asked) an offscreen context. Every frame is drawn into a frame-sized render target first, so a frame
/// can be read back the same way with and without a window; with a window the target is then shown on it.
class GLView {
public:
    /// Opens the window, falling back to headless (with a log line) when there is no display or the window cannot
    /// have a GL ES 2.0 context. Null when not even an offscreen context can be had.
    static std::unique_ptr<GLView> create(const GLViewOptions& options);
    ~GLView();
    GLView(const GLView&) = delete;
    GLView& operator=(const GLView&) = delete;

    /// True when a window can be tried: $DISPLAY, $WAYLAND_DISPLAY or $SDL_VIDEODRIVER is set.
    static bool hasDisplayEnvironment();

    bool isHeadless() const { return window_ == nullptr; }
    /// The no-border mapping of the design area onto the frame (follows window resizes).
    const ViewMetrics& getViewMetrics() const { return metrics_; }
    /// Frame size in pixels.
    Size getFrameSize() const { return metrics_.frameSize; }

    /// Hands the window's pending events on (pointer, touch, keys, minimise/restore, and resizes, which also give
    /// the input its new view metrics). Returns false once the window was asked to close. Headless: nothing.
    bool pollEvents(WindowInput& input);

    /// Makes the frame target the renderer's framebuffer, with scissoring off: the director then sets the
    /// viewport and projection from its metrics (the same as this view's), clears and draws. With raster false the
    /// scissor box is empty instead: everything is queued, batched and sent as usual (textures, glyphs and render
    /// targets behave the same) but no pixel of the frame is touched, which a headless run uses for the frames
    /// nobody reads.
    void bindFrame(Renderer& renderer, bool raster = true);
    /// With a window, shows the drawn frame on it; headless, hands the frame's GL work to the driver.
    void present(Renderer& renderer);
    /// The last drawn frame as opaque RGBA, rows top first, frame-sized.
    bool readFrame(Image& out) const;
    /// A file dropped on the window (scripts): queued as the window system's drop event, so whoever watches SDL's
    /// events sees it as a real drop. Headless too (SDL's event queue is started for it, without its signal
    /// handlers). False when SDL cannot take it.
    bool dropFile(const std::string& path);

private:
    GLView() = default;
    bool openWindow(const GLViewOptions& options);
    bool openHeadless(const GLViewOptions& options);
    bool resizeFrame(const Size& pixels);
    void rememberWindowSize();
    Vec2 toFramePixels(float windowX, float windowY) const;

    SDL_Window* window_ = nullptr;
    std::unique_ptr<GLContext> context_;
    RefPtr<RenderTarget> frame_;
    ViewMetrics metrics_;
    /// The window's size (screen units) that metrics_ was made for: pointer events queued before a resize are
    /// converted with it, not with the size the window has by the time they are polled.
    Size windowSize_;
    Size designSize_;
    bool sdlVideo_ = false;
    bool sdlEvents_ = false;  // headless: the event queue alone, for dropFile
    bool depthStencil_ = true;
};

}  // namespace engine
