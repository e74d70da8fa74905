#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/Background.h"
#include "engine/platform/MainThread.h"

namespace {

using engine::Background;

class BackgroundTest : public ::testing::Test {
protected:
    void TearDown() override {
        Background::runAll();
        Background::setBudgetMs(Background::kDefaultBudgetMs);
        Background::setThreadsAllowed(true);
    }
};

// Tasks take turns a step each, in the order they came; a task ends when its step says so; a frame with no budget
// still moves one step on, and one with budget runs steps until it is spent or nothing is left.
TEST_F(BackgroundTest, TasksTakeTurnsWithinTheFramesBudget) {
    std::string trace;
    const auto task = [&trace](char name, int steps) {
        auto left = std::make_shared<int>(steps);
        return [&trace, name, left] {
            trace += name;
            return --*left > 0;
        };
    };
    Background::addTask(task('a', 3));
    Background::addTask(task('b', 1));
    Background::addTask(nullptr);  // nothing to run
    Background::addTask(task('c', 2));
    EXPECT_EQ(Background::pendingTasks(), 3);

    Background::setBudgetMs(0);
    EXPECT_EQ(Background::runSteps(), 1);
    EXPECT_EQ(trace, "a");
    Background::setBudgetMs(1000);
    EXPECT_EQ(Background::runSteps(), 5);
    EXPECT_EQ(trace, "abcaca");
    EXPECT_EQ(Background::pendingTasks(), 0);
    EXPECT_EQ(Background::runSteps(), 0);
}

// A task whose steps take longer than what is left of the budget waits for the next frame instead of running the
// frame over: each frame here runs one slow step however the others go.
TEST_F(BackgroundTest, AStepLikelyToRunPastTheBudgetWaitsForTheNextFrame) {
    std::string trace;
    auto slowLeft = std::make_shared<int>(3);
    Background::addTask([&trace, slowLeft] {
        std::this_thread::sleep_for(std::chrono::milliseconds(6));
        trace += 's';
        return --*slowLeft > 0;
    });
    Background::addTask([&trace] {
        trace += 'q';
        return trace.size() < 12;
    });
    Background::setBudgetMs(10);
    std::vector<std::string> frames;
    while (Background::pendingTasks() > 0 && frames.size() < 20) {
        const size_t before = trace.size();
        Background::runSteps();
        frames.push_back(trace.substr(before));
    }
    for (const std::string& frame : frames) {
        EXPECT_LE(std::count(frame.begin(), frame.end(), 's'), 1) << frame;
    }
    EXPECT_EQ(std::count(trace.begin(), trace.end(), 's'), 3);
    EXPECT_GE(frames.size(), 3u);
}

// Inside a frame the steps also leave room for what the frame did before them and for its drawing (as long as the
// last frame's took): a frame already late, or one whose drawing is slow, runs a single step.
TEST_F(BackgroundTest, StepsLeaveTheFrameRoomForItsDrawing) {
    const auto sleepMs = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    int steps = 0;
    Background::addTask([&] {
        sleepMs(2);
        return ++steps < 6;
    });
    Background::beginFrame();
    sleepMs(5);  // input and actions before the steps
    EXPECT_EQ(Background::runSteps(), 1);
    sleepMs(4);  // the drawing
    Background::endFrame();
    Background::beginFrame();
    EXPECT_EQ(Background::runSteps(), 1);
    Background::endFrame();
    // Outside a frame only the budget counts.
    Background::setBudgetMs(1000);
    EXPECT_EQ(Background::runSteps(), 4);
    EXPECT_EQ(Background::pendingTasks(), 0);
}

// runAll also brings what the steps post to the main-thread queue, so a task that waits for such an answer ends.
TEST_F(BackgroundTest, RunAllEndsTasksThatWaitForTheMainThreadQueue) {
    bool answered = false;
    bool asked = false;
    Background::addTask([&] {
        if (!asked) {
            asked = true;
            engine::MainThread::post([&answered] { answered = true; });
        }
        return !answered;
    });
    Background::runAll();
    EXPECT_TRUE(answered);
    EXPECT_EQ(Background::pendingTasks(), 0);

    EXPECT_TRUE(Background::threadsAvailable());
    Background::setThreadsAllowed(false);
    EXPECT_FALSE(Background::threadsAvailable());
}

}  // namespace
