#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "InputPathSupport.h"
#include "engine/app/ScriptRunner.h"
#include "engine/app/WindowInput.h"
#include "engine/scene/Scene.h"

using engine::Size;
using engine::Vec2;
using engine::WindowInput;
using inputtest::Heard;
using inputtest::InputPath;
using Code = engine::EventTouch::EventCode;
using Metrics = engine::ViewMetrics;

namespace {

const Size kDesign(768, 1663);

void expectNear(const Vec2& a, const Vec2& b, float eps = 0.01f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

float distance(const Vec2& a, const Vec2& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

// The window layer hands on fingers in window pixels; the director gives the ids and the design points.

TEST(InputPath, WindowCornersAreTheVisibleRectangle) {
    // The default window is narrower than the design: no-border scales by the height and cuts the sides.
    const Size frames[] = {{432, 936}, {1000, 1000}, {768, 1663}};
    for (const Size& frame : frames) {
        InputPath path(frame);
        const Metrics m = Metrics::compute(frame, kDesign, engine::ResolutionPolicy::NO_BORDER);
        path.input.mouseDown(Vec2(0, frame.height), false);  // bottom-left pixel corner
        path.input.mouseUp(Vec2(frame.width, 0));            // top-right
        const auto heard = path.frame();
        ASSERT_EQ(heard.size(), 2u);
        expectNear(heard[0].at[0], m.visibleOrigin, 0.05f);
        expectNear(heard[1].at[0], m.visibleOrigin + Vec2(m.visibleSize.width, m.visibleSize.height), 0.05f);
        expectNear(heard[1].view[0], Vec2(frame.width, 0), 0.05f);  // the pixels as the window gave them
    }
}

TEST(InputPath, MouseIsFingerZeroInDesignPointsYUp) {
    InputPath path(Size(384, 831.5f));  // half scale
    path.input.mouseMove(Vec2(5, 5));   // no button: nothing
    path.input.mouseDown(Vec2(100, 800), false);
    path.input.mouseMove(Vec2(110, 790));
    path.input.mouseUp(Vec2(120, 780));
    path.input.mouseUp(Vec2(120, 780));  // a stray release: nothing
    const auto heard = path.frame();
    ASSERT_EQ(heard.size(), 3u);
    const Code codes[] = {Code::BEGAN, Code::MOVED, Code::ENDED};
    const Vec2 points[] = {{200, 63}, {220, 83}, {240, 103}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(heard[i].code, codes[i]);
        ASSERT_EQ(heard[i].ids.size(), 1u);
        EXPECT_EQ(heard[i].ids[0], 0);
        expectNear(heard[i].at[0], points[i]);
    }
    EXPECT_EQ(path.input.activeFingerCount(), 0u);
    EXPECT_TRUE(path.director.getAllTouches().empty());
    EXPECT_TRUE(path.frame().empty());
}

TEST(InputPath, TouchIdsAreGivenOnceSmallAndReused) {
    InputPath path(kDesign);
    path.input.fingerDown(987654321, Vec2(10, 10));
    path.input.mouseDown(Vec2(20, 20), false);
    path.input.fingerDown(42, Vec2(30, 30));
    path.input.fingerUp(987654321, Vec2(10, 10));
    path.input.fingerDown(7, Vec2(40, 40));  // takes the freed id 0
    const auto heard = path.frame();
    ASSERT_EQ(heard.size(), 5u);
    const int ids[] = {0, 1, 2, 0, 0};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(heard[i].ids, std::vector<int>{ids[i]}) << i;
    }
    // One cancel path: the window's cancel reaches the listener as one cancel of every touch that is down.
    path.input.cancelAll();
    EXPECT_EQ(path.input.activeFingerCount(), 0u);
    const auto cancelled = path.frame();
    ASSERT_EQ(cancelled.size(), 1u);
    EXPECT_EQ(cancelled[0].code, Code::CANCELLED);
    EXPECT_EQ(cancelled[0].ids, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(path.director.getAllTouches().empty());
    path.input.fingerMove(42, Vec2(31, 31));  // a finger of the cancelled gesture: nothing
    EXPECT_TRUE(path.frame().empty());
}

TEST(InputPath, InputQueuedBeforeAResizeKeepsItsMeaning) {
    InputPath path(Size(384, 831.5f));
    path.input.mouseDown(Vec2(192, 415.75f), false);  // the middle of the small window
    path.input.setViewMetrics(Metrics::compute(Size(768, 1663), kDesign, engine::ResolutionPolicy::NO_BORDER));
    path.input.mouseUp(Vec2(384, 831.5f));  // the middle of the grown one
    const auto heard = path.frame();
    ASSERT_EQ(heard.size(), 2u);
    expectNear(heard[0].at[0], Vec2(384, 831.5f), 0.05f);
    expectNear(heard[1].at[0], Vec2(384, 831.5f), 0.05f);
}

TEST(InputPath, CtrlDragIsATwoFingerPinchAboutThePressPoint) {
    InputPath path(Size(384, 831.5f));  // half scale: the gesture is still sized in design points
    path.input.mouseDown(Vec2(150, 500), true);
    path.input.mouseMove(Vec2(175, 500));  // away from the centre: spread
    path.input.mouseUp(Vec2(125, 500));    // back past it: closer than at the start
    const auto heard = path.frame();
    ASSERT_EQ(heard.size(), 4u);  // began, moved, moved (the release point), ended
    const Vec2 centre(300, 663);
    ASSERT_EQ(heard[0].code, Code::BEGAN);
    EXPECT_EQ(heard[0].ids, (std::vector<int>{0, 1}));
    const float start = distance(heard[0].at[0], heard[0].at[1]);
    EXPECT_NEAR(start, 2 * WindowInput::kPinchRadius, 0.05f);
    expectNear((heard[0].at[0] + heard[0].at[1]) * 0.5f, centre, 0.05f);
    EXPECT_GT(distance(heard[1].at[0], heard[1].at[1]), start);
    EXPECT_LT(distance(heard[2].at[0], heard[2].at[1]), start);
    EXPECT_EQ(heard[3].code, Code::ENDED);
    EXPECT_EQ(heard[3].ids.size(), 2u);
    EXPECT_EQ(path.input.activeFingerCount(), 0u);
}

TEST(InputPath, WheelPinchesAboutThePointerAndEndsWhenIdle) {
    InputPath path(kDesign);
    path.input.mouseWheel(Vec2(400, 663), 1);
    path.input.mouseWheel(Vec2(400, 663), 1);
    auto heard = path.frame();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].code, Code::BEGAN);
    const float d0 = distance(heard[0].at[0], heard[0].at[1]);
    const float d2 = distance(heard[2].at[0], heard[2].at[1]);
    EXPECT_NEAR(d2 / d0, WindowInput::kWheelStep * WindowInput::kWheelStep, 1e-4f);
    expectNear((heard[2].at[0] + heard[2].at[1]) * 0.5f, Vec2(400, 1000));
    for (int i = 0; i < WindowInput::kWheelIdleFrames - 1; ++i) {
        path.input.frameTick();
    }
    EXPECT_TRUE(path.frame().empty());
    path.input.frameTick();
    heard = path.frame();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].code, Code::ENDED);
    EXPECT_EQ(heard[0].ids.size(), 2u);

    // A button press ends a wheel pinch first and then starts its own finger 0.
    path.input.mouseWheel(Vec2(400, 663), -1);
    path.input.mouseDown(Vec2(10, 10), false);
    heard = path.frame();
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[2].code, Code::ENDED);
    EXPECT_EQ(heard[3].code, Code::BEGAN);
    EXPECT_EQ(heard[3].ids, std::vector<int>{0});
}

TEST(ScriptRunner, FixedStepTimingOfEveryGesture) {
    engine::Script script;
    std::string error;
    ASSERT_TRUE(
        engine::Script::parse("wait 0.05\n"  // 3 frames
                              "tap 10 20\n"
                              "drag 0 0 30 0 0.05\n"  // 3 frames of moves
                              "screenshot a.png\n"
                              "wait 2 frames\n"
                              "pinch 100 100 2 0.0334\n"  // 2 frames
                              "key back\n"
                              "quit\n"
                              "screenshot never.png\n",
                              script, error))
        << error;
    engine::ScriptRunner runner(std::move(script));
    InputPath path(Size(384, 831.5f));  // scripted fingers are design points whatever the window
    std::vector<std::vector<Heard>> frames;
    std::vector<std::vector<std::string>> shots;
    std::vector<engine::KeyCode> keys;
    bool quit = false;
    for (int frame = 0; frame < 30 && !quit; ++frame) {
        auto r = runner.beginFrame(path.input);
        frames.push_back(path.frame());
        shots.push_back(r.screenshots);
        for (engine::KeyCode k : path.takeKeys()) {
            keys.push_back(k);
        }
        quit = r.quit;
    }
    EXPECT_TRUE(runner.isFinished());
    // 0-2 wait; 3 tap down; 4 tap up + drag down; 5, 6 moves; 7 last move + up + shot; 8-9 wait;
    // 10 pinch down; 11 move; 12 move + up + key + quit.
    ASSERT_EQ(frames.size(), 13u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(frames[i].empty()) << i;
    }
    ASSERT_EQ(frames[3].size(), 1u);
    EXPECT_EQ(frames[3][0].code, Code::BEGAN);
    expectNear(frames[3][0].at[0], Vec2(10, 20));
    expectNear(frames[3][0].view[0], Vec2(5, 831.5f - 10), 0.05f);
    ASSERT_EQ(frames[4].size(), 2u);
    EXPECT_EQ(frames[4][0].code, Code::ENDED);
    EXPECT_EQ(frames[4][1].code, Code::BEGAN);
    expectNear(frames[5][0].at[0], Vec2(10, 0));
    expectNear(frames[6][0].at[0], Vec2(20, 0));
    ASSERT_EQ(frames[7].size(), 2u);
    expectNear(frames[7][0].at[0], Vec2(30, 0));
    EXPECT_EQ(frames[7][1].code, Code::ENDED);
    EXPECT_EQ(shots[7], std::vector<std::string>{"a.png"});
    EXPECT_TRUE(frames[8].empty());
    EXPECT_TRUE(frames[9].empty());
    ASSERT_EQ(frames[10].size(), 2u);  // both fingers down (two events)
    const auto& last = frames[12];
    ASSERT_EQ(last.size(), 4u);
    // Two moves then two releases; the final spread is radius x scale either side.
    EXPECT_NEAR(distance(last[0].at[0], last[1].at[0]) / 2, 2 * WindowInput::kPinchRadius, 0.01f);
    EXPECT_EQ(keys, std::vector<engine::KeyCode>{engine::KeyCode::KEY_BACK});
    EXPECT_TRUE(quit);
    EXPECT_EQ(path.input.activeFingerCount(), 0u);
}

TEST(ScriptRunner, FramesForRoundsToTheFixedStep) {
    EXPECT_EQ(engine::ScriptRunner::framesFor(1.5f), 90);
    EXPECT_EQ(engine::ScriptRunner::framesFor(0.0f), 0);
    EXPECT_EQ(engine::ScriptRunner::framesFor(-3.0f), 0);
    EXPECT_EQ(engine::ScriptRunner::framesFor(60.0f), 3600);
    // A wait longer than any session waits for ever rather than not at all.
    EXPECT_EQ(engine::ScriptRunner::framesFor(1e30f), std::numeric_limits<int>::max());
}
