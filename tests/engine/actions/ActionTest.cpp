/*
 * Drives actions through a running scene, frame by frame, and checks when they finish and what
 * they leave on the node; the tween curves are checked directly, without a scene. A test hands an
 * action to runAction() and then steps frames of a chosen length. The first frame only starts the
 * action and counts no time, so an action ends one frame later than its duration divided by the
 * step suggests. Time left over when one part ends passes on to the next, and instant actions take
 * none. Exact float comparisons check that an action lands on its end value without rounding
 * drift.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/Tween.h"
#include "engine/scene/SceneTestSupport.h"

namespace engine {
namespace {

class ActionTest : public enginetest::RunningScene {
protected:
    /// Steps frames until the node has no running action; returns the number of frames stepped (the start
    /// frame included), or -1 after `limit` frames.
    int framesUntilIdle(Node* n, float dt, int limit = 10000) {
        // The check comes after the step, so an action of 0.3 s stepped by 0.05 s gives 7, and a
        // node without actions gives 1, not 0.
        for (int i = 1; i <= limit; ++i) {
            stepEngineFrame(dt);
            if (n->getNumberOfRunningActions() == 0) {
                return i;
            }
        }
        return -1;
    }
};

TEST_F(ActionTest, SequenceEndsOnTheSameFrameAsOneLongAction) {
    // Some steps divide 0.2 s evenly and some do not. With 0.3 s a single frame ends the first
    // move and enters the second: 0.4 / 0.3 rounds up to 2, so both sequences must end on frame 3.
    for (float dt : {1.0f / 60, 1.0f / 30, 0.1f, 0.033f, 0.07f, 0.3f, 0.0171f}) {
        SCOPED_TRACE(dt);
        Node* split = addNode();
        Node* whole = addNode();
        int splitDone = -1, wholeDone = -1;
        split->runAction(Sequence::create(
            {MoveBy::create(0.2f, {20, 0}), MoveBy::create(0.2f, {20, 0}), CallFunc::create([&] { splitDone = 0; })}));
        whole->runAction(Sequence::create({MoveBy::create(0.4f, {40, 0}), CallFunc::create([&] { wholeDone = 0; })}));
        for (int frame = 1; frame < 1000 && (splitDone < 0 || wholeDone < 0); ++frame) {
            stepEngineFrame(dt);
            // The callback only leaves a 0 as a mark and the loop turns it into the frame number.
            // Frames count from 1, so 0 cannot be mistaken for one.
            if (splitDone == 0) {
                splitDone = frame;
            }
            if (wholeDone == 0) {
                wholeDone = frame;
            }
        }
        EXPECT_EQ(splitDone, wholeDone);
        // The start frame counts no time; the end is the first frame whose accumulated time reaches 0.4 s.
        EXPECT_EQ(wholeDone, 1 + static_cast<int>(std::ceil(0.4 / dt - 1e-3)));
        EXPECT_EQ(split->getPosition(), Vec2(40, 0));
        EXPECT_EQ(whole->getPosition(), Vec2(40, 0));
    }
}

TEST_F(ActionTest, RepeatsPassLeftoverTimeOn) {
    // 0.25 s cycles stepped by 0.1 s: carrying the leftover gives 4 calls in 1 s (dropping it would give 3).
    Node* n = addNode();
    int calls = 0;
    n->runAction(
        RepeatForever::create(Sequence::create({DelayTime::create(0.25f), CallFunc::create([&] { ++calls; })})));
    frames(11, 0.1f);  // the start frame and 1.0 s
    // The calls fall at 0.3, 0.5, 0.8 and 1.0 s; without the leftover each cycle would take three
    // frames, with calls at 0.3, 0.6 and 0.9 s.
    EXPECT_EQ(calls, 4);

    Node* r = addNode();
    std::vector<float> xs;
    r->runAction(Repeat::create(Sequence::create({MoveBy::create(0.1f, {10, 0}), CallFuncN::create([&](Node* t) {
                                                      xs.push_back(t->getPositionX());
                                                  })}),
                                3));
    EXPECT_EQ(framesUntilIdle(r, 0.05f), 7);
    EXPECT_EQ(xs, (std::vector<float>{10, 20, 30}));

    // One long frame completes every remaining cycle in order.
    Node* s = addNode();
    int count = 0;
    s->runAction(Repeat::create(Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] { ++count; })}), 5));
    frames(1, 0.0f);
    // Ten seconds against 0.5 s of cycles: the surplus must neither skip a callback nor add a
    // sixth.
    frames(1, 10.0f);
    EXPECT_EQ(count, 5);
}

TEST_F(ActionTest, InstantActionsActOnTheFrameTheyAreReached) {
    Node* n = addNode();
    std::vector<std::string> log;
    n->runAction(Sequence::create(
        {CallFunc::create([&] { log.push_back("a"); }), Hide::create(), MoveTo::create(0.1f, {5, 5}),
         CallFuncN::create([&](Node* t) { log.push_back(t->getPosition() == Vec2(5, 5) ? "at end" : "not at end"); }),
         Show::create(), Place::create({1, 2}), ToggleVisibility::create()}));
    // Start frame: the callback and Hide come before the move, so they act although no time has
    // been counted.
    frames(1, 0.05f);
    EXPECT_EQ(log, std::vector<std::string>{"a"});
    EXPECT_FALSE(n->isVisible());
    frames(1, 0.05f);
    EXPECT_EQ(n->getPosition(), Vec2(2.5f, 2.5f));
    // The move reaches (5, 5) here and the rest of the sequence runs in the same frame, so the
    // callback sees the end position before Place replaces it with (1, 2).
    frames(1, 0.05f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "at end"}));
    EXPECT_EQ(n->getPosition(), Vec2(1, 2));
    EXPECT_FALSE(n->isVisible());  // shown, then toggled
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, ActionStartedFromACallbackOnAnyNodeStartsThatFrame) {
    // A callback on one node starts actions on a node stepped before it (it had actions first), on itself and on a
    // node without actions yet: all of them act that frame and finish together.
    Node* before = addNode();
    Node* self = addNode();
    Node* after = addNode();
    before->runAction(DelayTime::create(10.0f));
    int frame = 0;
    std::vector<int> started(3, -1), finished(3, -1);
    self->runAction(
        Sequence::create({DelayTime::create(0.2f), CallFunc::create([&] {
                              Node* nodes[] = {before, self, after};
                              for (int i = 0; i < 3; ++i) {
                                  // i is copied because the finishing callbacks run after this
                                  // loop has ended. The outer delay ends on frame 3, the start
                                  // frame plus two of 0.1 s, and the inner 0.2 s counts from
                                  // there, so everything finishes on frame 5.
                                  nodes[i]->runAction(Sequence::create(
                                      {CallFunc::create([&, i] { started[i] = frame; }), DelayTime::create(0.2f),
                                       CallFunc::create([&, i] { finished[i] = frame; })}));
                              }
                          })}));
    for (frame = 1; frame <= 8; ++frame) {
        stepEngineFrame(0.1f);
    }
    EXPECT_EQ(started, (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(finished, (std::vector<int>{5, 5, 5}));
}

TEST_F(ActionTest, PropertyActionsLandExactlyOnTheirEndValues) {
    Node* n = addNode();
    n->setRotation(350);
    n->setOpacity(10);
    n->setColor({0, 100, 200});
    n->runAction(Spawn::create({MoveTo::create(0.3f, {0.1f, 0.7f}), ScaleTo::create(0.3f, 0.3f, 3.3f),
                                RotateTo::create(0.3f, 10), FadeTo::create(0.3f, 77), TintTo::create(0.3f, 1, 2, 3),
                                SkewTo::create(0.3f, 11.1f, -7.7f)}));
    frames(1, 0.0f);
    frames(2, 0.1f);
    // Half way is not the end yet, and the rotation went the short way (through 360, not back through 180).
    EXPECT_GT(n->getRotation(), 350);
    frames(1, 0.1f);
    EXPECT_EQ(n->getPosition(), Vec2(0.1f, 0.7f));
    EXPECT_EQ(n->getScaleX(), 0.3f);
    EXPECT_EQ(n->getScaleY(), 3.3f);
    // From 350 the short way leads up to 370, yet the node must end on the 10 that was asked for.
    EXPECT_EQ(n->getRotation(), 10.0f);
    EXPECT_EQ(n->getOpacity(), 77);
    EXPECT_EQ(n->getColor(), Color3B(1, 2, 3));
    EXPECT_EQ(n->getSkewX(), 11.1f);
    EXPECT_EQ(n->getSkewY(), -7.7f);

    Node* m = addNode();
    m->setScale(2);
    m->setColor({250, 10, 10});
    // The steps run one after another, each from the current value: scale 2 * 1.5 = 3, red 250 +
    // 20 held at 255, green 10 - 20 held at 0, blue 10 + 5 = 15.
    m->runAction(Sequence::create({ScaleBy::create(0.1f, 1.5f), RotateBy::create(0.1f, 45), SkewBy::create(0.1f, 5, 6),
                                   TintBy::create(0.1f, 20, -20, 5), FadeOut::create(0.1f), FadeIn::create(0.1f)}));
    framesUntilIdle(m, 0.1f);
    EXPECT_EQ(m->getScale(), 3.0f);
    EXPECT_EQ(m->getRotation(), 45.0f);
    EXPECT_EQ(m->getSkewY(), 6.0f);
    EXPECT_EQ(m->getColor(), Color3B(255, 0, 15));  // clamped
    EXPECT_EQ(m->getOpacity(), 255);
}

TEST_F(ActionTest, ConcurrentMovesAddUp) {
    Node* n = addNode();
    // Each move may add only its own change to the current position. If each wrote its start plus
    // its change, one would overwrite the other's axis.
    n->runAction(MoveBy::create(0.2f, {100, 0}));
    n->runAction(MoveBy::create(0.2f, {0, 50}));
    framesUntilIdle(n, 0.05f);
    EXPECT_EQ(n->getPosition(), Vec2(100, 50));
}

TEST_F(ActionTest, SpeedEaseAndProgress) {
    Node* fast = addNode();
    fast->runAction(Speed::create(MoveBy::create(1.0f, {10, 0}), 2.0f));
    EXPECT_EQ(framesUntilIdle(fast, 0.1f), 6);
    EXPECT_EQ(fast->getPositionX(), 10.0f);

    Node* eased = addNode();
    eased->runAction(EaseQuadraticActionIn::create(MoveBy::create(1.0f, {100, 0})));
    frames(1, 0.0f);
    frames(5, 0.1f);
    EXPECT_NEAR(eased->getPositionX(), 25.0f, 1e-3);
    frames(5, 0.1f);
    EXPECT_EQ(eased->getPositionX(), 100.0f);

    // ProgressTo reads and writes its value through ProgressTarget, so a node that implements the
    // interface is enough for the test.
    struct Bar : public Node, public ProgressTarget {
        float percent = 0;
        void setPercentage(float p) override { percent = p; }
        float getPercentage() const override { return percent; }
    };
    RefPtr<Bar> bar = makeRef<Bar>();
    bar->percent = 20;
    scene->addChild(bar);
    bar->runAction(ProgressTo::create(0.2f, 70));
    frames(2, 0.1f);
    // One 0.1 s step is half the duration: 20 + 50 / 2 = 45, counted from the value the bar had at
    // the start.
    EXPECT_NEAR(bar->percent, 45, 1e-4);
    frames(1, 0.1f);
    EXPECT_EQ(bar->percent, 70);
}

TEST_F(ActionTest, OvershootingEasePassesThroughContainers) {
    // A back-out ease overshoots by about 10 % before settling; wrapped around a container the move it holds
    // must follow the same path as the bare move.
    struct Case {
        const char* what;
        // Each wrapper keeps the duration at 1 s, so the ease covers the same time in all cases. A
        // container that clamped progress at 1 would cut the peak at 100.
        std::function<ActionInterval*(ActionInterval*)> wrap;
    };
    const Case cases[] = {
        {"bare", [](ActionInterval* a) { return a; }},
        {"spawn",
         [](ActionInterval* a) {
             return Spawn::create({a, DelayTime::create(0.5f)});
         }},
        {"sequence",
         [](ActionInterval* a) {
             return Sequence::create({DelayTime::create(0.0f), a});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Node* n = addNode();
        n->runAction(EaseBackOut::create(c.wrap(MoveBy::create(1.0f, {100, 0}))));
        float highest = 0.0f;
        for (int i = 0; i < 70; ++i) {
            stepEngineFrame(1.0f / 60);
            highest = std::max(highest, n->getPositionX());
        }
        EXPECT_NEAR(highest, 110.0f, 0.1f);
        EXPECT_EQ(n->getPositionX(), 100.0f);
    }
}

TEST_F(ActionTest, TagsPauseAndNotRunningNodes) {
    Node* n = addNode();
    Action* a = n->runAction(MoveBy::create(1.0f, {10, 0}));
    a->setTag(5);
    n->runAction(DelayTime::create(1.0f))->setTag(6);
    n->runAction(DelayTime::create(1.0f))->setTag(6);
    EXPECT_EQ(n->getNumberOfRunningActionsByTag(6), 2u);
    EXPECT_EQ(n->getActionByTag(5), a);
    n->stopActionByTag(5);
    EXPECT_EQ(n->getActionByTag(5), nullptr);
    EXPECT_EQ(n->getNumberOfRunningActions(), 2u);
    n->stopAllActionsByTag(6);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);

    Node* p = addNode();
    p->runAction(MoveBy::create(0.5f, {10, 0}));
    frames(1, 0.0f);
    frames(2, 0.1f);
    p->pause();
    frames(10, 0.1f);
    // 0.2 s were counted before the pause and the ten paused frames add nothing. The remaining 0.3
    // s then take three frames, as resuming needs no new start frame.
    EXPECT_NEAR(p->getPositionX(), 4.0f, 1e-4);
    p->resume();
    frames(3, 0.1f);
    EXPECT_EQ(p->getPositionX(), 10.0f);

    // The RefPtr keeps the node alive while it has no parent. Frames before addChild() count
    // nothing; afterwards a start frame and one of 0.1 s finish the move.
    RefPtr<Node> off = Node::create();  // not on stage: its action waits
    off->runAction(MoveBy::create(0.1f, {10, 0}));
    frames(3, 0.1f);
    EXPECT_EQ(off->getPositionX(), 0.0f);
    scene->addChild(off);
    frames(2, 0.1f);
    EXPECT_EQ(off->getPositionX(), 10.0f);
}

TEST_F(ActionTest, StoppingFromInsideAStepStopsTheRest) {
    Node* n = addNode();
    int after = 0;
    // The callback stops the very sequence that is running it, which has to notice before it goes
    // on to the next callback in the same frame.
    n->runAction(Sequence::create(
        {CallFuncN::create([](Node* t) { t->stopAllActions(); }), CallFunc::create([&] { ++after; })}));
    // An action started from a callback takes its first step in the same pass.
    Node* m = addNode();
    bool hidden = false;
    addNode()->runAction(CallFunc::create([&] {
        m->runAction(Sequence::create({Hide::create(), CallFuncN::create([&](Node* t) { hidden = !t->isVisible(); })}));
    }));
    frames(1, 0.1f);
    EXPECT_EQ(after, 0);
    EXPECT_TRUE(hidden);
}

TEST_F(ActionTest, ReversesAndClones) {
    Node* n = addNode();
    Sequence* seq = Sequence::create({MoveBy::create(0.1f, {10, 5}), ScaleBy::create(0.1f, 2.0f)});
    // The reverse undoes seq and the clone repeats it: x goes 10, 0, 10 and scale 2, 1, 2. Adding
    // and subtracting may leave rounding, hence the tolerant comparisons.
    n->runAction(Sequence::create({seq, seq->reverse(), seq->clone()}));
    framesUntilIdle(n, 0.1f);
    EXPECT_TRUE(n->getPosition().fuzzyEquals({10, 5}, 1e-5f));
    EXPECT_FLOAT_EQ(n->getScale(), 2.0f);
    EXPECT_EQ(Sequence::create({MoveTo::create(1, {})})->reverse(), nullptr);  // an absolute move has no reverse
}

TEST(TweenTest, EveryCurveKeepsItsEndPoints) {
    // Every number from -1 up to the last curve is tried, with and without parameters, and both
    // ends must be exact. The numbers outside that range, 99 and -2, fall back to Linear.
    for (int i = -1; i <= static_cast<int>(tween::EaseType::BounceInOut); ++i) {
        auto type = tween::easeTypeFromInt(i);
        for (const std::vector<float>& params : {std::vector<float>{}, std::vector<float>{0.5f, 0.1f, 0.2f, 0.9f}}) {
            EXPECT_EQ(tween::ease(type, 0.0f, params), 0.0f) << i;
            EXPECT_EQ(tween::ease(type, 1.0f, params), 1.0f) << i;
        }
    }
    EXPECT_EQ(tween::easeTypeFromInt(99), tween::EaseType::Linear);
    EXPECT_EQ(tween::easeTypeFromInt(-2), tween::EaseType::Linear);
}

TEST(TweenTest, KnownValues) {
    struct Case {
        tween::EaseType type;
        float t, expect;
    };
    using E = tween::EaseType;
    // Worked at 0.5: CubicIn is 0.5^3 = 0.125, QuartOut 1 - 0.5^4 = 0.9375 and BounceIn 1 -
    // BounceOut = 0.234375. BackIn is below zero because it first pulls back.
    const Case cases[] = {
        {E::Linear, 0.3f, 0.3f},
        {E::QuadIn, 0.5f, 0.25f},
        {E::QuadOut, 0.5f, 0.75f},
        {E::CubicIn, 0.5f, 0.125f},
        {E::QuartOut, 0.5f, 0.9375f},
        {E::QuintIn, 0.5f, 0.03125f},
        {E::SineOut, 0.5f, std::numbers::sqrt2_v<float> / 2},
        {E::SineIn, 0.5f, 1 - std::numbers::sqrt2_v<float> / 2},
        {E::ExpoOut, 0.5f, 0.96875f},
        {E::CircIn, 0.5f, 1 - std::sqrt(0.75f)},
        {E::BackIn, 0.5f, -0.0876975f},
        {E::BounceOut, 0.5f, 0.765625f},
        {E::BounceIn, 0.5f, 0.234375f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(tween::ease(c.type, c.t), c.expect, 1e-5) << static_cast<int>(c.type);
    }
    // In-out forms pass through the middle, and are symmetric around it.
    for (E t : {E::SineInOut, E::QuadInOut, E::CubicInOut, E::QuartInOut, E::QuintInOut, E::ExpoInOut, E::CircInOut,
                E::ElasticInOut, E::BackInOut, E::BounceInOut}) {
        EXPECT_NEAR(tween::ease(t, 0.5f), 0.5f, 1e-5) << static_cast<int>(t);
        EXPECT_NEAR(tween::ease(t, 0.2f) + tween::ease(t, 0.8f), 1.0f, 1e-5) << static_cast<int>(t);
    }
    // Elastic and back overshoot; the elastic period changes the curve.
    EXPECT_GT(tween::elasticOut(0.15f), 1.0f);
    EXPECT_LT(tween::backIn(0.2f), 0.0f);
    EXPECT_NE(tween::elasticOut(0.5f, 0.3f), tween::elasticOut(0.5f, 0.6f));
    EXPECT_NEAR(tween::bezier(0.5f, 0.25f, 0.25f, 0.75f, 0.75f), 0.5f, 1e-4);  // a straight curve is linear
    // Exported custom curves list all four points; the controls are the middle two.
    const std::vector<float> points = {0, 0, 0.0f, 1.0f, 0.0f, 1.0f, 1, 1};
    // The four points are (0, 0), (0, 1), (0, 1) and (1, 1), so bezier() gets 0, 1, 0, 1 as its
    // controls. The check above 0.8 rules out a fall back to Linear, which would give 0.5.
    EXPECT_NEAR(tween::ease(E::Custom, 0.5f, points), tween::bezier(0.5f, 0, 1, 0, 1), 1e-6);
    EXPECT_GT(tween::ease(E::Custom, 0.5f, points), 0.8f);
}

}  // namespace
}  // namespace engine
