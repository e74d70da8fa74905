/*
 * Plays hand-built timelines on a small node tree and checks the properties that arrive on the
 * nodes. A test fills tracks with key frames, adds them to a timeline, binds it to the root with
 * startWithTarget, and then moves it with a goto call or with steps. Tracks find their node
 * through an integer tag kept in the node's user data, so the tag given to a track and the one on
 * the node must agree. The fixture supplies a root with one child of tag 7, which most of the
 * tracks drive.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/Node.h"
#include "engine/timeline/ActionTimeline.h"

using namespace engine;

namespace {

void* tagData(int tag) {
    // The int is widened to pointer size before the cast. Tag 0 becomes a null pointer, the same
    // as a node without user data, which the binding test relies on.
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(tag));
}

// Two key frames of one kind on a new track of the given tag.
template <typename Frame, typename T>
TimelineTrack* twoKeys(int tag, int i0, T v0, int i1, T v1, bool tween = true,
                       tween::EaseType easing = tween::EaseType::Linear) {
    TimelineTrack* track = TimelineTrack::create();
    track->setActionTag(tag);
    Frame* a = Frame::create(v0);
    a->frameIndex = i0;
    // Tween and easing are set on the earlier key only, because a key governs the stretch from
    // itself to the next one. The later key keeps its defaults.
    a->tween = tween;
    a->easing = easing;
    Frame* b = Frame::create(v1);
    b->frameIndex = i1;
    track->addFrame(b);  // out of order on purpose: the track keeps frame order
    track->addFrame(a);
    return track;
}

class ActionTimelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = Node::create();
        child_ = Node::create();
        child_->setUserData(tagData(7));
        root_->addChild(child_.get());
    }
    // Steps at 60 fps for the given seconds.
    static void run(ActionTimeline& t, float seconds) {
        // Rounding keeps a product just under a whole number from losing a frame; 0.75 seconds
        // gives 45 steps.
        const int frames = static_cast<int>(std::lround(seconds * 60.0f));
        for (int i = 0; i < frames; ++i) {
            t.step(1.0f / 60.0f);
        }
    }
    // Declared first so that it is destroyed last, after the node references below.
    AutoreleasePool pool_;
    RefPtr<Node> root_;
    RefPtr<Node> child_;
};

}  // namespace

TEST_F(ActionTimelineTest, PlaysTracksAtSixtyFramesASecondTimesTheSpeed) {
    struct Case {
        float speed;
        float after;
        float x;
    };
    // Frames passed are seconds x 60 x speed: 0.25 x 60 x 2 = 30, half of 60, so x is 50. The last
    // row runs for 120 frames and must stop at the final key's 100.
    const Case cases[] = {{1.0f, 0.5f, 50.0f}, {2.0f, 0.25f, 50.0f}, {0.5f, 1.0f, 50.0f}, {1.0f, 2.0f, 100.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        RefPtr<ActionTimeline> t = ActionTimeline::create();
        t->setDuration(60);
        t->setTimeSpeed(c.speed);
        t->addTrack(twoKeys<PositionFrame>(7, 0, Vec2(0, 0), 60, Vec2(100, 10)));
        // Binding comes before the goto call, which already writes values to the bound nodes.
        t->startWithTarget(root_.get());
        t->gotoFrameAndPlay(0, false);
        run(*t, c.after);
        // The tolerance absorbs the rounding of many added steps of 1/60.
        EXPECT_NEAR(child_->getPosition().x, c.x, 1e-2f);
    }
}

TEST_F(ActionTimelineTest, EndsOrLoopsAtTheEndFrame) {
    RefPtr<ActionTimeline> t = ActionTimeline::create();
    t->setDuration(30);
    t->addTrack(twoKeys<PositionFrame>(7, 0, Vec2(0, 0), 30, Vec2(30, 0)));
    t->startWithTarget(root_.get());
    t->gotoFrameAndPlay(0, false);
    // Sixty steps on a 30-frame timeline: the play must stop on the end frame and not run beyond
    // it.
    run(*t, 1.0f);
    EXPECT_FALSE(t->isPlaying());
    EXPECT_EQ(t->getCurrentFrame(), 30);
    EXPECT_FLOAT_EQ(child_->getPosition().x, 30.0f);
    EXPECT_FALSE(t->isDone());  // the base keeps itself; layouts decide when a play is done

    t->gotoFrameAndPlay(0, true);
    run(*t, 0.75f);  // 45 frames: one pass and 15 into the next
    EXPECT_TRUE(t->isPlaying());
    EXPECT_NEAR(child_->getPosition().x, 15.0f, 1e-2f);
}

TEST_F(ActionTimelineTest, EasesAndStepsBetweenKeyFrames) {
    struct Case {
        const char* what;
        bool tween;
        tween::EaseType easing;
        float expected;  // x at the half-way frame
    };
    // Half-way the time share is 0.5. Linear gives 0.5 x 100 = 50, quad in gives 0.5 x 0.5 x 100 =
    // 25, and without tweening the first key's 0 stays.
    const Case cases[] = {
        {"linear", true, tween::EaseType::Linear, 50.0f},
        {"quad in", true, tween::EaseType::QuadIn, 25.0f},
        {"no tween holds the value", false, tween::EaseType::Linear, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefPtr<ActionTimeline> t = ActionTimeline::create();
        t->setDuration(60);
        t->addTrack(twoKeys<PositionFrame>(7, 0, Vec2(0, 0), 60, Vec2(100, 0), c.tween, c.easing));
        t->startWithTarget(root_.get());
        // The goto call alone applies the frame's values, so no step is needed before the check.
        t->gotoFrameAndPause(30);
        EXPECT_NEAR(child_->getPosition().x, c.expected, 1e-2f);
    }
}

TEST_F(ActionTimelineTest, EveryPropertyKindReachesItsNode) {
    RefPtr<ActionTimeline> t = ActionTimeline::create();
    t->setDuration(10);
    t->addTrack(twoKeys<VisibleFrame>(7, 0, true, 10, false));
    t->addTrack(twoKeys<ScaleFrame>(7, 0, Vec2(1, 1), 10, Vec2(2, 3)));
    t->addTrack(twoKeys<RotationSkewFrame>(7, 0, Vec2(0, 0), 10, Vec2(30, 40)));
    t->addTrack(twoKeys<ColorFrame>(7, 0, Color3B(0, 0, 0), 10, Color3B(200, 100, 50)));
    t->addTrack(twoKeys<AlphaFrame>(7, 0, 255, 10, 55));
    t->addTrack(twoKeys<AnchorPointFrame>(7, 0, Vec2(0, 0), 10, Vec2(0.5f, 1)));
    t->addTrack(twoKeys<ZOrderFrame>(7, 0, 1, 10, 9));
    t->startWithTarget(root_.get());
    // Frame 5 of 10 is a share of 0.5. Scale becomes (1 + 2) / 2 = 1.5 and (1 + 3) / 2 = 2, and
    // opacity 255 - 200 / 2 = 155.
    t->gotoFrameAndPause(5);
    EXPECT_TRUE(child_->isVisible());
    EXPECT_FLOAT_EQ(child_->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(child_->getScaleY(), 2.0f);
    EXPECT_FLOAT_EQ(child_->getRotationSkewX(), 15.0f);
    EXPECT_EQ(child_->getColor().r, 100);
    EXPECT_EQ(child_->getOpacity(), 155);
    EXPECT_FLOAT_EQ(child_->getAnchorPoint().x, 0.0f);  // discrete kinds keep the frame entered
    EXPECT_EQ(child_->getLocalZOrder(), 1);
    // On the last key the discrete kinds switch to their second value, and the blended ones reach
    // theirs in full.
    t->gotoFrameAndPause(10);
    EXPECT_FALSE(child_->isVisible());
    EXPECT_FLOAT_EQ(child_->getAnchorPoint().y, 1.0f);
    EXPECT_EQ(child_->getLocalZOrder(), 9);
    EXPECT_EQ(child_->getColor().g, 100);
    EXPECT_EQ(child_->getOpacity(), 55);
}

TEST_F(ActionTimelineTest, BindsByTagBelowTheTargetOnly) {
    RefPtr<Node> untagged = Node::create();
    RefPtr<Node> grandchild = Node::create();
    grandchild->setUserData(tagData(8));
    child_->addChild(grandchild.get());
    root_->addChild(untagged.get());
    root_->setUserData(tagData(7));  // the target itself is never bound
    RefPtr<ActionTimeline> t = ActionTimeline::create();
    t->setDuration(10);
    // Both keys hold the same value, so a position away from the origin shows a bound track
    // whatever the frame.
    t->addTrack(twoKeys<PositionFrame>(7, 0, Vec2(5, 5), 10, Vec2(5, 5)));
    t->addTrack(twoKeys<PositionFrame>(8, 0, Vec2(6, 6), 10, Vec2(6, 6)));
    // Tag 0 equals the null user data of the untagged node, so this track would move it if 0
    // counted as a tag. It must stay unbound.
    t->addTrack(twoKeys<PositionFrame>(0, 0, Vec2(9, 9), 10, Vec2(9, 9)));
    t->startWithTarget(root_.get());
    t->gotoFrameAndPause(0);
    EXPECT_EQ(child_->getPosition(), Vec2(5, 5));
    EXPECT_EQ(grandchild->getPosition(), Vec2(6, 6));
    EXPECT_EQ(untagged->getPosition(), Vec2(0, 0));
    EXPECT_EQ(root_->getPosition(), Vec2(0, 0));
    EXPECT_EQ(t->getTracksByTag(0)[0]->getNode(), nullptr);
}

TEST_F(ActionTimelineTest, EventFramesPassedInOneStepAllFireInOrder) {
    RefPtr<ActionTimeline> t = ActionTimeline::create();
    t->setDuration(60);
    TimelineTrack* track = TimelineTrack::create();
    track->setActionTag(7);
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        EventFrame* f = EventFrame::create(names[i]);
        // The events sit on frames 10, 15 and 20.
        f->frameIndex = 10 + i * 5;
        track->addFrame(f);
    }
    t->addTrack(track);
    std::vector<std::string> fired;
    // The cast is valid because this timeline holds event frames only.
    t->setFrameEventCallFunc([&](TimelineFrame* f) { fired.push_back(static_cast<EventFrame*>(f)->value); });
    t->startWithTarget(root_.get());
    t->gotoFrameAndPlay(0, 60, false);
    fired.clear();  // entering frame 0 shows the first key's state
    // 0.5 x 60 = 30 frames, which jumps over all three events at once; none may be lost or
    // reordered.
    t->step(0.5f);  // to frame 30 in one go
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b", "c"}));
    // A step that is not a number must leave the current frame as it was, since adding it would
    // spoil every later position.
    t->step(std::nanf(""));
    EXPECT_EQ(t->getCurrentFrame(), 30);
}

TEST_F(ActionTimelineTest, ClonesCopyTracksInTagOrderAndRangesButNotTheBinding) {
    RefPtr<ActionTimeline> t = ActionTimeline::create();
    t->setDuration(40);
    t->setTimeSpeed(2.0f);
    // Tag 9 is added before tag 7, so finding 7 first in the copy shows tag order and not the
    // order of adding.
    t->addTrack(twoKeys<PositionFrame>(9, 0, Vec2(1, 1), 10, Vec2(2, 2)));
    t->addTrack(twoKeys<PositionFrame>(7, 0, Vec2(1, 1), 10, Vec2(2, 2)));
    t->addAnimationInfo("aniFlash", {10, 40});
    t->startWithTarget(root_.get());
    RefPtr<ActionTimeline> copy = t->clone();
    ASSERT_EQ(copy->getTracks().size(), 2u);
    EXPECT_EQ(copy->getTracks()[0]->getActionTag(), 7);
    // The original is bound at this point, but the copy's track has no node, so a copy needs its
    // own startWithTarget before it can move anything.
    EXPECT_EQ(copy->getTracks()[0]->getNode(), nullptr);
    EXPECT_EQ(copy->getTracks()[0]->getFrames().size(), 2u);
    EXPECT_EQ(copy->getDuration(), 40);
    EXPECT_FLOAT_EQ(copy->getTimeSpeed(), 2.0f);
    EXPECT_EQ(copy->getAnimationInfo("aniFlash").end, 40);
    EXPECT_FALSE(copy->isPlaying());
}
