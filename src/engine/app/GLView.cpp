/*
 * Opens a window with a GL ES 2.0 context through SDL, or falls back to an offscreen context when
 * there is no window to be had. In both cases the scene is drawn into a render target of its own,
 * so drawing and reading back work the same with or without a screen. For each frame, bindFrame
 * points the renderer at that target, and present then copies it to the window and swaps. The
 * frame's metrics and the remembered window size are kept together, because pollEvents uses them
 * to turn SDL's window coordinates into frame pixels.
 */
#include "engine/app/GLView.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/platform/Image.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

/// The window's own GL ES context, made by SDL.
class WindowContext final : public GLContext {
public:
    // Takes over the context, which the destructor deletes, but only borrows the window, which
    // must outlive this object.
    WindowContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
    ~WindowContext() override { SDL_GL_DeleteContext(context_); }
    bool makeCurrent() override { return SDL_GL_MakeCurrent(window_, context_) == 0; }
    void swapBuffers() override { SDL_GL_SwapWindow(window_); }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
};

// Rounds to the nearest whole pixel and never goes below 1, so a target or window is never asked
// for with an empty side: 0.3 rounds to 0 and becomes 1, 719.5 becomes 720.
int toPixels(float v) {
    return std::max(1, static_cast<int>(std::lround(v)));
}

}  // namespace

bool GLView::hasDisplayEnvironment() {
#ifdef __EMSCRIPTEN__
    return true;  // the page's canvas is the window
#endif
    // A variable that is set but empty counts as unset.
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    // A video driver picked by hand (SDL's offscreen one, say) is used as it is.
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER");
}

// Tries the window first and the offscreen context second; null comes back only when the offscreen
// context or its frame target cannot be made either.
std::unique_ptr<GLView> GLView::create(const GLViewOptions& options) {
    std::unique_ptr<GLView> view(new GLView());
    // Both fields are read by resizeFrame, which the open calls below run, so they are filled in
    // first.
    view->designSize_ = options.designSize;
    view->depthStencil_ = options.depthBits > 0 || options.stencilBits > 0;
    if (!options.headless) {
        if (!hasDisplayEnvironment()) {
            logDebug("app", "no display ($DISPLAY / $WAYLAND_DISPLAY unset): running headless");
        } else if (!view->openWindow(options)) {
            logError("app", "cannot open a GL ES 2.0 window: running headless");
        }
    }
    // Testing window_ covers three cases at once: headless was asked for, no display was found, or
    // openWindow failed and left it null.
    if (view->window_ == nullptr && !view->openHeadless(options)) {
        return nullptr;
    }
    return view;
}

GLView::~GLView() {
    // The frame target's GL objects go before the context they live in.
    frame_ = nullptr;
    // The context is deleted while its window still exists, and SDL's video goes last, since the
    // window belongs to it.
    context_.reset();
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    // Each flag stands for one successful SDL_InitSubSystem of this view, and SDL counts those
    // calls, so each is undone exactly once. sdlVideo_ can be true without a window, when opening
    // one failed after the video had started.
    if (sdlVideo_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    if (sdlEvents_) {
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
}

bool GLView::openWindow(const GLViewOptions& options) {
    // EGL gives the same GL ES driver path on X11 and Wayland that the renderer links against.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    // Stops SDL from making touch events out of the mouse and mouse events out of touches, so one
    // press is not reported twice.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        logError("app", "SDL video init failed: %s", SDL_GetError());
        return false;
    }
    sdlVideo_ = true;
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The frames are drawn into a target of their own, so the window's buffer only needs the colour; the depth
    // and stencil asked for go to the target.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               toPixels(options.frameSize.width), toPixels(options.frameSize.height),
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                   (options.fullscreen ? static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP) : 0u));
    if (window_ == nullptr) {
        logError("app", "SDL cannot create the window: %s", SDL_GetError());
        return false;
    }
    SDL_GLContext gl = SDL_GL_CreateContext(window_);
    if (gl == nullptr) {
        logError("app", "SDL cannot create a GL ES 2.0 context: %s", SDL_GetError());
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    // From here on context_ owns the GL context, so resetting it is enough to delete it.
    context_ = std::make_unique<WindowContext>(window_, gl);
    // The frame target made below needs a current context to create its GL objects in.
    context_->makeCurrent();
#ifndef __EMSCRIPTEN__  // in the browser the display paces the main loop itself (MainLoopWeb.cpp)
    SDL_GL_SetSwapInterval(1);
#endif
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    rememberWindowSize();
    if (!resizeFrame(Size(static_cast<float>(w), static_cast<float>(h)))) {
        // Undone in the destructor's order: target, context, window. The null window_ then sends
        // create() to the offscreen path.
        frame_ = nullptr;
        context_.reset();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    logDebug("app", "window %dx%d, %s", w, h, GLContext::describeCurrent().c_str());
    return true;
}

bool GLView::openHeadless(const GLViewOptions& options) {
    context_ = GLContext::createOffscreen();
    if (context_ == nullptr) {
        logError("app", "no offscreen GL ES 2.0 context: cannot draw");
        return false;
    }
    return resizeFrame(options.frameSize);
}

// Makes the frame target match the given size and recomputes the metrics from the rounded size. On
// failure the old target and metrics both stay, so the two still agree.
bool GLView::resizeFrame(const Size& pixels) {
    const int w = toPixels(pixels.width), h = toPixels(pixels.height);
    // An unchanged size keeps the present target, which spares a reallocation.
    if (frame_ != nullptr && frame_->getWidth() == w && frame_->getHeight() == h) {
        return true;
    }
    RenderTarget* target = RenderTarget::create(w, h, depthStencil_);
    if (target == nullptr) {
        logError("app", "cannot make a %dx%d frame buffer", w, h);
        return false;
    }
    frame_ = target;
    metrics_ = ViewMetrics::compute(Size(static_cast<float>(w), static_cast<float>(h)), designSize_,
                                    ResolutionPolicy::NO_BORDER);
    return true;
}

void GLView::rememberWindowSize() {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    // At least 1 each way, because toFramePixels divides by these.
    windowSize_ = Size(static_cast<float>(std::max(ww, 1)), static_cast<float>(std::max(wh, 1)));
}

// For a window of 800x600 units with a 1600x1200 frame, a click at (400, 150) lands on frame pixel
// (800, 300).
Vec2 GLView::toFramePixels(float windowX, float windowY) const {
    // Window coordinates are in screen units; the frame is in drawable pixels (they differ on high-DPI screens).
    return Vec2(windowX * metrics_.frameSize.width / windowSize_.width,
                windowY * metrics_.frameSize.height / windowSize_.height);
}

// Puts a file drop on SDL's own queue, so event watchers meet it just as they meet one from the
// desktop. False when SDL's events cannot start or the event is not queued.
bool GLView::dropFile(const std::string& path) {
    // Video brings the event subsystem with it, so events are started separately only when neither
    // is running, and only on the first drop.
    if (!sdlVideo_ && !sdlEvents_) {
        // Ctrl-C and kill must still end a headless run at once, not become a quit event nobody reads.
        const bool handlers = SDL_GetHintBoolean(SDL_HINT_NO_SIGNAL_HANDLERS, SDL_FALSE);
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        const bool started = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, handlers ? "1" : "0");
        if (!started) {
            logError("app", "SDL events init failed: %s", SDL_GetError());
            return false;
        }
        sdlEvents_ = true;
    }
    SDL_Event event{};
    event.type = SDL_DROPFILE;
    // Copied with SDL's allocator because pollEvents releases the text with SDL_free.
    event.drop.file = SDL_strdup(path.c_str());
    event.drop.windowID = window_ != nullptr ? SDL_GetWindowID(window_) : 0;
    // SDL answers 1 when queued, 0 when a filter dropped the event and a negative number on error;
    // in the last two cases nobody will poll it, so the text is freed here.
    if (SDL_PushEvent(&event) != 1) {
        SDL_free(event.drop.file);
        return false;
    }
    return true;
}

// Hands the waiting events to the input and returns false once a quit has been seen. Without a
// window it always returns true, so the end of a headless run has to be decided by the caller.
bool GLView::pollEvents(WindowInput& input) {
    if (window_ == nullptr) {
        SDL_Event e;
        // sdlEvents_ is set by dropFile alone, so a headless run that has dropped nothing does not
        // poll.
        while (sdlEvents_ && SDL_PollEvent(&e) != 0) {
            if (e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT) {
                SDL_free(e.drop.file);  // the watchers have seen it
            }
        }
        return true;
    }
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        switch (e.type) {
            case SDL_QUIT:
                // The loop goes on after a quit, so events queued behind it are still handled and
                // their drop texts freed.
                open = false;
                break;
            case SDL_DROPFILE:
            case SDL_DROPTEXT:
                // The text is ours to free once polled; whoever wants drops watches the events as they come.
                SDL_free(e.drop.file);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                    // Input is cancelled before the app is told of the background, since the
                    // release of a held button may never reach a minimised window.
                    input.cancelAll();
                    input.lifecycle(AppEvent::Background);
                } else if (e.window.event == SDL_WINDOWEVENT_RESTORED) {
                    input.lifecycle(AppEvent::Foreground);
                } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    int w = 0, h = 0;
                    SDL_GL_GetDrawableSize(window_, &w, &h);
                    if (resizeFrame(Size(static_cast<float>(w), static_cast<float>(h)))) {
                        rememberWindowSize();  // a refused size (0 x 0 when minimised) keeps the old pairing
                    }
                    input.setViewMetrics(metrics_);
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    input.cancelAll();
                }
                break;
            case SDL_KEYDOWN:
                // A held key counts once: the repeats SDL sends for it are ignored.
                if (e.key.repeat != 0) {
                    break;
                }
                if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
                    input.key(KeyCode::KEY_BACK);
                } else if (e.key.keysym.sym == SDLK_F1 || e.key.keysym.sym == SDLK_MENU ||
                           e.key.keysym.sym == SDLK_APPLICATION) {
                    input.key(KeyCode::KEY_MENU);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                // Mouse events that SDL derives from touches carry this id; they are skipped
                // because the finger events below already report the same touch.
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                    const bool ctrl = (SDL_GetModState() & KMOD_CTRL) != 0;
                    input.mouseDown(toFramePixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                                    ctrl);
                }
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID) {
                    input.mouseMove(toFramePixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                    input.mouseUp(toFramePixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                }
                break;
            case SDL_MOUSEWHEEL: {
                if (e.wheel.which == SDL_TOUCH_MOUSEID) {
                    break;
                }
                int mx = 0, my = 0;
                // The pointer's place is asked of SDL's mouse state, which is in window units like
                // the button events, so it goes through the same conversion.
                SDL_GetMouseState(&mx, &my);
                // A flipped wheel reports the opposite sign, so it is turned back: y = -1 when
                // flipped gives 1 step, the same as y = 1 on a normal wheel.
                const float steps =
                    static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
                input.mouseWheel(toFramePixels(static_cast<float>(mx), static_cast<float>(my)), steps);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Touch positions come normalised to the window.
                const Vec2 pixel(e.tfinger.x * metrics_.frameSize.width, e.tfinger.y * metrics_.frameSize.height);
                // Clears the sign bit, so the ids passed on are never negative; an SDL id of -1
                // becomes INT64_MAX.
                const int64_t finger = static_cast<int64_t>(e.tfinger.fingerId) & INT64_MAX;
                if (e.type == SDL_FINGERDOWN) {
                    input.fingerDown(finger, pixel);
                } else if (e.type == SDL_FINGERMOTION) {
                    input.fingerMove(finger, pixel);
                } else {
                    input.fingerUp(finger, pixel);
                }
                break;
            }
            default:
                break;
        }
    }
    return open;
}

// Directs drawing at the frame target. With raster false the scissor box is empty: draw calls are
// still issued but fill no pixels. With raster true the scissor is switched off, so an empty box
// from an earlier frame cuts nothing.
void GLView::bindFrame(Renderer& renderer, bool raster) {
    renderer.bindFramebuffer(frame_->getFramebuffer());
    renderer.setScissorEnabled(!raster);
    if (!raster) {
        renderer.setScissorBox(PixelBox{0, 0, 0, 0});
    }
}

// Copies the frame to the window as one textured quad. It leaves the window's framebuffer,
// viewport and projection set, so bindFrame has to be called again before the next scene is drawn.
void GLView::present(Renderer& renderer) {
    if (window_ == nullptr) {
        context_->swapBuffers();  // a flush: the driver must not pile up frames that nobody reads
        return;
    }
    const float w = metrics_.frameSize.width, h = metrics_.frameSize.height;
    renderer.bindFramebuffer(0);
    // The scissor may still be on from bindFrame and would clip the copy.
    renderer.setScissorEnabled(false);
    renderer.setViewport(PixelBox{0, 0, frame_->getWidth(), frame_->getHeight()});
    renderer.setViewScale(1, 1);
    // One unit is one frame pixel, so the quad of w by h fills the viewport exactly.
    renderer.setProjection(Mat4::orthographic(0, w, 0, h));
    // The target holds its first row at the bottom: show it the right way up.
    Quad quad = Quad::make(Rect(0, 0, w, h), Rect(0, 0, 1, 1), Color4B::WHITE);
    quad.bl.v = quad.br.v = 0.0f;
    quad.tl.v = quad.tr.v = 1.0f;
    QuadCommand command;
    command.texture = frame_->getTexture();
    // A plain overwrite: the target's alpha must not mix the picture with whatever the window's
    // buffer held.
    command.blend = BlendFunc::DISABLE;
    command.quads = &quad;
    command.quadCount = 1;
    renderer.addQuads(command);
    // The queued quad has to be drawn before the swap, or this frame would miss the buffer being
    // shown.
    renderer.render();
    context_->swapBuffers();
}

bool GLView::readFrame(Image& out) const {
    if (!frame_->readPixels(out)) {
        return false;
    }
    // The frame is opaque wherever the scene drew; make the rest opaque too so the picture file is what a window
    // shows.
    uint8_t* p = out.getData();
    // Widened before multiplying, so a large picture cannot overflow int.
    const size_t pixels = static_cast<size_t>(out.getWidth()) * static_cast<size_t>(out.getHeight());
    for (size_t i = 0; i < pixels; ++i) {
        // Pixels are four bytes with alpha last: for i = 2 this writes byte 11.
        p[i * 4 + 3] = 255;
    }
    return true;
}

}  // namespace engine
