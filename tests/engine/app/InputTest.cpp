#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/app/InputQueue.h"
#include "engine/app/ScriptRunner.h"

using engine::InputEvent;
using engine::InputQueue;
using engine::Size;
using engine::Vec2;
using Metrics = engine::ViewMetrics;
using Kind = InputEvent::Kind;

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

TEST(InputQueue, WindowCornersAreTheVisibleRectangle) {
    // The default window is narrower than the design: no-border scales by the height and cuts the sides.
    const Size frames[] = {{432, 936}, {1000, 1000}, {768, 1663}};
    for (const Size& frame : frames) {
        InputQueue q;
        q.setViewMetrics(Metrics::compute(frame, kDesign, engine::ResolutionPolicy::NO_BORDER));
        const auto& m = q.getViewMetrics();
        q.mouseDown(Vec2(0, frame.height), false);  // bottom-left pixel corner
        q.mouseUp(Vec2(frame.width, 0));            // top-right
        const auto events = q.take();
        ASSERT_EQ(events.size(), 2u);
        expectNear(events[0].touches[0].location, m.visibleOrigin, 0.05f);
        expectNear(events[1].touches[0].location, m.visibleOrigin + Vec2(m.visibleSize.width, m.visibleSize.height),
                   0.05f);
    }
}

TEST(InputQueue, MouseIsFingerZeroInDesignPointsYUp) {
    InputQueue q;
    q.setViewMetrics(Metrics::compute(Size(384, 831.5f), kDesign, engine::ResolutionPolicy::NO_BORDER));  // half scale
    q.mouseMove(Vec2(5, 5));  // no button: nothing
    q.mouseDown(Vec2(100, 800), false);
    q.mouseMove(Vec2(110, 790));
    q.mouseUp(Vec2(120, 780));
    q.mouseUp(Vec2(120, 780));  // a stray release: nothing
    const auto events = q.take();
    ASSERT_EQ(events.size(), 3u);
    const Kind kinds[] = {Kind::TouchesBegan, Kind::TouchesMoved, Kind::TouchesEnded};
    const Vec2 points[] = {{200, 63}, {220, 83}, {240, 103}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].kind, kinds[i]);
        ASSERT_EQ(events[i].touches.size(), 1u);
        EXPECT_EQ(events[i].touches[0].id, 0);
        expectNear(events[i].touches[0].location, points[i]);
    }
    EXPECT_EQ(q.activeTouchCount(), 0u);
    EXPECT_TRUE(q.take().empty());
}

TEST(InputQueue, TouchIdsAreSmallAndReused) {
    InputQueue q;
    q.setViewMetrics(Metrics::compute(kDesign, kDesign, engine::ResolutionPolicy::NO_BORDER));
    q.fingerDown(987654321, Vec2(10, 10));
    q.mouseDown(Vec2(20, 20), false);
    q.fingerDown(42, Vec2(30, 30));
    q.fingerUp(987654321, Vec2(10, 10));
    q.fingerDown(7, Vec2(40, 40));  // takes the freed id 0
    const auto events = q.take();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].touches[0].id, 0);
    EXPECT_EQ(events[1].touches[0].id, 1);
    EXPECT_EQ(events[2].touches[0].id, 2);
    EXPECT_EQ(events[3].touches[0].id, 0);
    EXPECT_EQ(events[4].touches[0].id, 0);
    q.cancelAll();
    const auto cancelled = q.take();
    ASSERT_EQ(cancelled.size(), 1u);
    EXPECT_EQ(cancelled[0].kind, Kind::TouchesCancelled);
    EXPECT_EQ(cancelled[0].touches.size(), 3u);
    EXPECT_EQ(q.activeTouchCount(), 0u);
}

TEST(InputQueue, CtrlDragIsATwoFingerPinchAboutThePressPoint) {
    InputQueue q;
    q.setViewMetrics(Metrics::compute(kDesign, kDesign, engine::ResolutionPolicy::NO_BORDER));
    q.mouseDown(Vec2(300, 1000), true);
    q.mouseMove(Vec2(350, 1000));  // away from the centre: spread
    q.mouseUp(Vec2(250, 1000));    // back past it: closer than at the start
    const auto events = q.take();
    ASSERT_EQ(events.size(), 4u);  // began, moved, moved (the release point), ended
    const Vec2 centre(300, 663);
    ASSERT_EQ(events[0].kind, Kind::TouchesBegan);
    ASSERT_EQ(events[0].touches.size(), 2u);
    EXPECT_EQ(events[0].touches[0].id, 0);
    EXPECT_EQ(events[0].touches[1].id, 1);
    const float start = distance(events[0].touches[0].location, events[0].touches[1].location);
    EXPECT_NEAR(start, 2 * InputQueue::kPinchRadius, 0.01f);
    expectNear((events[0].touches[0].location + events[0].touches[1].location) * 0.5f, centre);
    EXPECT_GT(distance(events[1].touches[0].location, events[1].touches[1].location), start);
    EXPECT_LT(distance(events[2].touches[0].location, events[2].touches[1].location), start);
    EXPECT_EQ(events[3].kind, Kind::TouchesEnded);
    EXPECT_EQ(events[3].touches.size(), 2u);
    EXPECT_EQ(q.activeTouchCount(), 0u);
}

TEST(InputQueue, WheelPinchesAboutThePointerAndEndsWhenIdle) {
    InputQueue q;
    q.setViewMetrics(Metrics::compute(kDesign, kDesign, engine::ResolutionPolicy::NO_BORDER));
    q.mouseWheel(Vec2(400, 663), 1);
    q.mouseWheel(Vec2(400, 663), 1);
    auto events = q.take();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, Kind::TouchesBegan);
    const float d0 = distance(events[0].touches[0].location, events[0].touches[1].location);
    const float d2 = distance(events[2].touches[0].location, events[2].touches[1].location);
    EXPECT_NEAR(d2 / d0, InputQueue::kWheelStep * InputQueue::kWheelStep, 1e-4f);
    expectNear((events[2].touches[0].location + events[2].touches[1].location) * 0.5f, Vec2(400, 1000));
    for (int i = 0; i < InputQueue::kWheelIdleFrames - 1; ++i) {
        q.frameTick();
    }
    EXPECT_TRUE(q.take().empty());
    q.frameTick();
    events = q.take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::TouchesEnded);
    EXPECT_EQ(events[0].touches.size(), 2u);

    // A button press ends a wheel pinch first and then starts its own finger 0.
    q.mouseWheel(Vec2(400, 663), -1);
    q.mouseDown(Vec2(10, 10), false);
    events = q.take();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[2].kind, Kind::TouchesEnded);
    EXPECT_EQ(events[3].kind, Kind::TouchesBegan);
    EXPECT_EQ(events[3].touches[0].id, 0);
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
    InputQueue q;
    std::vector<std::vector<InputEvent>> frames;
    std::vector<std::vector<std::string>> shots;
    bool quit = false;
    for (int frame = 0; frame < 30 && !quit; ++frame) {
        auto r = runner.beginFrame(q);
        frames.push_back(q.take());
        shots.push_back(r.screenshots);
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
    EXPECT_EQ(frames[3][0].kind, Kind::TouchesBegan);
    expectNear(frames[3][0].touches[0].location, Vec2(10, 20));
    ASSERT_EQ(frames[4].size(), 2u);
    EXPECT_EQ(frames[4][0].kind, Kind::TouchesEnded);
    EXPECT_EQ(frames[4][1].kind, Kind::TouchesBegan);
    expectNear(frames[5][0].touches[0].location, Vec2(10, 0));
    expectNear(frames[6][0].touches[0].location, Vec2(20, 0));
    ASSERT_EQ(frames[7].size(), 2u);
    expectNear(frames[7][0].touches[0].location, Vec2(30, 0));
    EXPECT_EQ(frames[7][1].kind, Kind::TouchesEnded);
    EXPECT_EQ(shots[7], std::vector<std::string>{"a.png"});
    EXPECT_TRUE(frames[8].empty());
    EXPECT_TRUE(frames[9].empty());
    ASSERT_EQ(frames[10].size(), 2u);  // both fingers down (two events)
    const auto& last = frames[12];
    ASSERT_GE(last.size(), 4u);
    // Two moves then two releases, then the key; the final spread is radius x scale either side.
    EXPECT_NEAR(distance(last[0].touches[0].location, last[1].touches[0].location) / 2, 2 * InputQueue::kPinchRadius,
                0.01f);
    EXPECT_EQ(last.back().kind, Kind::KeyBack);
    EXPECT_TRUE(quit);
    EXPECT_EQ(q.activeTouchCount(), 0u);
}

TEST(ScriptRunner, FramesForRoundsToTheFixedStep) {
    EXPECT_EQ(engine::ScriptRunner::framesFor(1.5f), 90);
    EXPECT_EQ(engine::ScriptRunner::framesFor(0.0f), 0);
    EXPECT_EQ(engine::ScriptRunner::framesFor(-3.0f), 0);
    EXPECT_EQ(engine::ScriptRunner::framesFor(60.0f), 3600);
    // A wait longer than any session waits for ever rather than not at all.
    EXPECT_EQ(engine::ScriptRunner::framesFor(1e30f), std::numeric_limits<int>::max());
}
