#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "InputPathSupport.h"
#include "engine/app/GLView.h"
#include "engine/platform/Image.h"
#include "engine/render/Renderer.h"
#include "support/TestSupport.h"

using engine::GLView;
using engine::Vec2;

namespace {

engine::GLViewOptions smallFrame(bool headless) {
    engine::GLViewOptions options;
    options.headless = headless;
    options.frameSize = engine::Size(384, 832);
    options.designSize = engine::Size(768, 1663);
    return options;
}

/// A real SDL window on SDL's offscreen video driver (headless when that driver gives no GL ES window).
std::unique_ptr<GLView> offscreenWindow() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto view = GLView::create(smallFrame(false));
    unsetenv("SDL_VIDEODRIVER");
    return view;
}

void push(SDL_Event e) {
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

SDL_Event button(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event key(SDL_Keycode code) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = code;
    return e;
}

SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

}  // namespace

// The headless frame: drawn frames read back at frame size, and a frame bound without raster keeps its pixels.
TEST(GLView, HeadlessFrameReadsBackAndSkipsUnreadFrames) {
    auto view = GLView::create(smallFrame(true));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isHeadless());
    auto renderer = engine::Renderer::create();
    ASSERT_NE(renderer, nullptr);
    EXPECT_NEAR(view->getViewMetrics().scaleX, 0.5f, 0.001f);  // 832 / 1663: the height decides

    view->bindFrame(*renderer);
    renderer->clear(engine::Color4F{1, 0, 0, 1});
    const auto quad = engine::Quad::make(engine::Rect(0, 0, 1, 1), engine::Rect(0, 0, 1, 1), engine::Color4B::RED);
    engine::QuadCommand command;
    command.quads = &quad;
    command.quadCount = 1;
    renderer->addQuads(command);
    renderer->render();
    view->present(*renderer);
    view->bindFrame(*renderer, false);
    renderer->clear(engine::Color4F{0, 0, 1, 1});
    renderer->render();
    view->present(*renderer);

    engine::Image frame;
    ASSERT_TRUE(view->readFrame(frame));
    ASSERT_EQ(frame.getWidth(), 384);
    ASSERT_EQ(frame.getHeight(), 832);
    for (const auto& [x, y] : {std::pair{0, 0}, {383, 831}, {200, 400}}) {
        const uint8_t* p = frame.getData() + (static_cast<size_t>(y) * 384 + x) * frame.getBytesPerPixel();
        EXPECT_EQ(p[0], 255);
        EXPECT_EQ(p[2], 0);
        EXPECT_EQ(p[3], 255);
    }
}

// SDL's offscreen video driver gives a real SDL window without a display, so the event translation runs as on a
// desktop: mouse -> finger 0 in design points, Escape/F1 -> back/menu, minimise/restore -> lifecycle, close.
TEST(GLView, WindowEventsBecomeQueuedInput) {
    auto view = offscreenWindow();
    ASSERT_NE(view, nullptr);
    if (view->isHeadless()) {
        TESTSUPPORT_NEED_GL("SDL's offscreen driver gave no GL ES window");
    }
    inputtest::InputPath path(view->getFrameSize());
    std::vector<engine::AppEvent> lifecycle;
    path.input.setLifecycleHandler([&lifecycle](engine::AppEvent e) { lifecycle.push_back(e); });
    ASSERT_TRUE(view->pollEvents(path.input));
    path.frame();  // whatever the window sent while opening
    path.takeKeys();
    lifecycle.clear();

    push(button(SDL_MOUSEBUTTONDOWN, 192, 416));
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 200;
    motion.motion.y = 400;
    push(motion);
    push(button(SDL_MOUSEBUTTONUP, 200, 400));
    push(key(SDLK_ESCAPE));
    push(key(SDLK_F1));
    push(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    push(windowEvent(SDL_WINDOWEVENT_RESTORED));
    ASSERT_TRUE(view->pollEvents(path.input));
    const auto heard = path.frame();
    using Code = engine::EventTouch::EventCode;
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].code, Code::BEGAN);
    EXPECT_EQ(heard[1].code, Code::MOVED);
    EXPECT_EQ(heard[2].code, Code::ENDED);
    EXPECT_EQ(heard[0].ids, std::vector<int>{0});
    EXPECT_NEAR(heard[0].at[0].x, 384, 0.5f);
    EXPECT_NEAR(heard[0].at[0].y, 831.5f, 0.5f);
    EXPECT_NEAR(heard[2].at[0].x, 400, 0.5f);
    EXPECT_NEAR(heard[2].at[0].y, 863.5f, 0.5f);
    EXPECT_EQ(path.takeKeys(), (std::vector<engine::KeyCode>{engine::KeyCode::KEY_BACK, engine::KeyCode::KEY_MENU}));
    EXPECT_EQ(lifecycle, (std::vector<engine::AppEvent>{engine::AppEvent::Background, engine::AppEvent::Foreground}));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_FALSE(view->pollEvents(path.input));
}

// A press queued before the window grew and a release after it are each converted with the window size of their
// time: both are the middle of the window, so both are the middle of the design area.
TEST(GLView, PointerEventsQueuedAcrossAResizeKeepTheirWindowSize) {
    auto view = offscreenWindow();
    ASSERT_NE(view, nullptr);
    if (view->isHeadless()) {
        TESTSUPPORT_NEED_GL("SDL's offscreen driver gave no GL ES window");
    }
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 1000 && window == nullptr; ++id) {
        window = SDL_GetWindowFromID(id);
    }
    ASSERT_NE(window, nullptr);
    inputtest::InputPath path(view->getFrameSize());
    ASSERT_TRUE(view->pollEvents(path.input));
    path.frame();

    push(button(SDL_MOUSEBUTTONDOWN, 192, 416));
    SDL_SetWindowSize(window, 768, 1664);
    push(button(SDL_MOUSEBUTTONUP, 384, 832));
    ASSERT_TRUE(view->pollEvents(path.input));
    EXPECT_EQ(view->getFrameSize(), engine::Size(768, 1664));
    const auto heard = path.frame();
    ASSERT_EQ(heard.size(), 2u);
    for (const inputtest::Heard& h : heard) {
        EXPECT_NEAR(h.at[0].x, 384, 1.0f);
        EXPECT_NEAR(h.at[0].y, 831.5f, 1.0f);
    }
}
