/*
 * Checks the order and timing of callbacks while the tests step engine frames by hand with a fixed
 * time step. Callbacks are scheduled on nodes or on a plain Ref and write to locals captured by
 * reference; the test then compares what they recorded. The timer numbers rest on one rule: a
 * timer scheduled between frames uses its first frame only to start, while one scheduled during a
 * frame counts the whole of the next frame.
 */
#include <gtest/gtest.h>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/WeakPtr.h"
#include "engine/director/Scheduler.h"
#include "engine/platform/MainThread.h"
#include "engine/scene/SceneTestSupport.h"

namespace engine {
namespace {

class SchedulerTest : public enginetest::RunningScene {};

TEST_F(SchedulerTest, UpdatesRunByPriorityThenTimersThenMainThreadQueue) {
    std::vector<std::string> log;
    struct Case {
        const char* name;
        int priority;
    };
    // Lower priorities run first, so -3 comes before 0 and 5, and the two nodes at -3 keep their
    // scheduling order, n3a before n3b. The callback copies c because the loop variable is gone by
    // the time frames run.
    for (auto c : {Case{"p5", 5}, Case{"n3a", -3}, Case{"zero", 0}, Case{"n3b", -3}}) {
        Node* n = addNode(c.name);
        Director::getInstance()->getScheduler().scheduleUpdate(n, c.priority, false,
                                                               [&log, c](float) { log.push_back(c.name); });
    }
    Node* t = addNode();
    t->schedule([&](float) { log.push_back("timer"); }, "t", 0.0f);
    frames(1, 0.1f);  // the timer's first frame counts no time
    log.clear();
    // Posted after the warm-up frame and the clear, so that it lands in the same frame as the
    // timer's first call.
    MainThread::post([&] { log.push_back("posted"); });
    frames(1, 0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"n3a", "n3b", "zero", "p5", "timer", "posted"}));
}

TEST_F(SchedulerTest, TimerTable) {
    struct Case {
        float interval;
        unsigned repeat;
        float delay;
        float dt;
        int frames;  // after the start frame
        // Expected argument of each call: the time since the previous call, or since the start for
        // the first one.
        std::vector<float> since;
    };
    const unsigned forever = Scheduler::REPEAT_FOREVER;
    // Lateness carries over to the next call. With interval 0.25 and steps of 0.1, calls are due
    // at 0.25, 0.5, 0.75 and 1.0 and come at 0.3, 0.5, 0.8 and 1.0, hence gaps of 0.3, 0.2, 0.3,
    // 0.2. The repeat count excludes the first call, so repeat 2 gives three calls. A delay
    // replaces the interval for the first call only.
    const Case cases[] = {
        {0.25f, forever, 0.0f, 0.1f, 10, {0.3f, 0.2f, 0.3f, 0.2f}},
        {0.0f, forever, 0.0f, 0.1f, 3, {0.1f, 0.1f, 0.1f}},
        {0.0f, 0, 0.5f, 0.1f, 10, {0.5f}},
        {0.1f, 2, 0.0f, 0.1f, 10, {0.1f, 0.1f, 0.1f}},
        {0.2f, 1, 0.5f, 0.1f, 10, {0.5f, 0.2f}},
        {0.1f, forever, 0.0f, 0.35f, 2, {0.35f, 0.35f}},  // a long frame makes one call, not a burst
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.interval << " " << c.repeat << " " << c.delay << " " << c.dt);
        Node* n = addNode();
        std::vector<float> since;
        n->schedule([&since](float s) { since.push_back(s); }, "k", c.interval, c.repeat, c.delay);
        frames(1 + c.frames, c.dt);
        // Must stop the test on a mismatch, since the loop below indexes c.since by the recorded
        // count.
        ASSERT_EQ(since.size(), c.since.size());
        for (size_t i = 0; i < since.size(); ++i) {
            EXPECT_NEAR(since[i], c.since[i], 1e-5) << i;
        }
        // The callback refers to this iteration's vector, so the node leaves the scene before the
        // vector goes out of scope.
        n->removeFromParent();
    }
}

TEST_F(SchedulerTest, TimerAndActionOfTheSameLengthFinishTogether) {
    Node* n = addNode();
    int timerFrame = -1, actionFrame = -1, frame = 0;
    n->scheduleOnce([&](float) { timerFrame = frame; }, 0.2f, "once");
    n->runAction(Sequence::create({DelayTime::create(0.2f), CallFunc::create([&] { actionFrame = frame; })}));
    // Callbacks read the current frame number by reference. Frame 1 starts both and counts
    // nothing; frames 2 to 13 are twelve steps of 1/60, which add up to 0.2 seconds.
    for (frame = 1; frame < 40; ++frame) {
        stepEngineFrame(1.0f / 60);
    }
    EXPECT_EQ(timerFrame, 13);
    EXPECT_EQ(actionFrame, 13);
    EXPECT_FALSE(n->isScheduled("once"));

    // Both started by an action step (after the frame's scheduler pass) or by a timer (inside it).
    for (bool fromAction : {true, false}) {
        SCOPED_TRACE(fromAction ? "from an action" : "from a timer");
        // Cleared so that a result left from an earlier run cannot satisfy the checks.
        timerFrame = actionFrame = -1;
        auto start = [&] {
            n->scheduleOnce([&](float) { timerFrame = frame; }, 0.2f, "once");
            n->runAction(Sequence::create({DelayTime::create(0.2f), CallFunc::create([&] { actionFrame = frame; })}));
        };
        if (fromAction) {
            n->runAction(Sequence::create({DelayTime::create(0.1f), CallFunc::create(start)}));
        } else {
            n->scheduleOnce([&](float) { start(); }, 0.1f, "start");
        }
        for (frame = 1; frame < 40; ++frame) {
            stepEngineFrame(0.1f);
        }
        // Frame 1 starts the 0.1 second trigger, frame 2 completes it and calls start, and frames
        // 3 and 4 supply the 0.2 seconds.
        EXPECT_EQ(timerFrame, 4);
        EXPECT_EQ(actionFrame, 4);
    }
}

TEST_F(SchedulerTest, ChangesFromInsideCallbacks) {
    Node* n = addNode();
    std::vector<std::string> log;
    auto big = std::make_shared<std::string>("capture");
    // Unscheduling itself, then touching its own captures, is safe.
    n->schedule(
        [n, big, &log](float) {
            n->unschedule("self");
            log.push_back("self " + *big);
        },
        "self", 0.0f);
    // Removes a timer that would run later in the same pass: it is not called.
    n->schedule(
        [n, &log](float) {
            n->unschedule("victim");
            log.push_back("killer");
        },
        "killer", 0.0f);
    n->schedule([&log](float) { log.push_back("victim"); }, "victim", 0.0f);
    // Adds a timer: it takes part from the next pass.
    n->schedule(
        [n, &log](float) {
            if (!n->isScheduled("added")) {
                n->schedule([&log](float dt) { log.push_back("added " + std::to_string(dt)); }, "added", 0.0f);
            }
        },
        "adder", 0.0f, 0);
    // Replaces itself with a new callback under the same key.
    n->schedule(
        [n, &log](float) {
            n->schedule([&log](float) { log.push_back("replacement"); }, "swap", 0.0f);
            log.push_back("original");
        },
        "swap", 0.0f);
    // Leaves the scheduled callback as the string's last owner. If unscheduling destroyed the
    // callback while it was still running, reading *big afterwards would touch freed memory.
    big.reset();
    frames(1, 0.25f);
    EXPECT_TRUE(log.empty());
    frames(1, 0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"self capture", "killer", "original"}));
    log.clear();
    frames(1, 0.25f);
    // "self" has removed itself and "adder" had repeat 0, so neither runs again. "added" was
    // scheduled before "replacement" in the previous pass and keeps that place; its first call
    // already reports a full 0.25 step.
    EXPECT_EQ(log, (std::vector<std::string>{"killer", "added 0.250000", "replacement"}));
}

TEST_F(SchedulerTest, PauseResumeAndDestroyedTargets) {
    Node* n = addNode();
    float total = 0;
    int calls = 0;
    n->schedule(
        [&](float dt) {
            total += dt;
            ++calls;
        },
        "sum", 0.0f);
    n->scheduleUpdate();
    frames(3, 0.1f);
    n->pause();
    frames(5, 0.1f);
    EXPECT_EQ(calls, 2);
    n->resume();
    frames(1, 0.1f);
    // Resuming does not cost another start frame: the first three frames gave two calls, and the
    // single frame after resume gives the third.
    EXPECT_EQ(calls, 3);
    EXPECT_NEAR(total, 0.3f, 1e-5);  // paused frames add nothing
    EXPECT_TRUE(Director::getInstance()->getScheduler().hasUpdate(n));

    // A plain Ref target that is destroyed: its timer is dropped, never called with a dangling capture.
    struct Token : public Ref {};
    auto* token = new Token();
    WeakPtr<Token> weak = token;
    int tokenCalls = 0;
    Director::getInstance()->getScheduler().schedule([&](float) { ++tokenCalls; }, token, "tok", 0.0f);
    frames(2, 0.1f);
    // Scheduling does not keep the target alive: this release destroys the token, as the empty
    // weak pointer shows. The one call counted below comes from the second of the two frames
    // before it.
    token->release();
    EXPECT_FALSE(weak);
    frames(2, 0.1f);
    EXPECT_EQ(tokenCalls, 1);
    EXPECT_FALSE(Director::getInstance()->getScheduler().isScheduled("tok", token));
}

}  // namespace
}  // namespace engine
