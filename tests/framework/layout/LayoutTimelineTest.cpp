#include <string>
#include <vector>

#include "LayoutTestSupport.h"
#include "engine/actions/ActionInterval.h"
#include "framework/layout/KZActionTimeline.h"
#include "framework/layout/KZLayerJson2x.h"
#include "support/TestSupport.h"

namespace {

using engine::Node;
using engine::Vec2;
using framework::KZActionTimeline;
using framework::KZLayerJson;

constexpr int kTag = KZLayerJson::kActionTag;

class LayoutTimelineTest : public layouttest::LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        layout = load(KZLayerJson::create("layouts/animated.json"));
        ASSERT_NE(layout, nullptr);
        mover = layout->getSubNode("mover");
        flasher = layout->getSubNode("flasher");
        ASSERT_NE(mover, nullptr);
        ASSERT_NE(flasher, nullptr);
    }
    /// The frame a play is started on counts no time; then `n` frames of play.
    void play(int n) { frames(1 + n); }
    size_t plays() const { return layout->getNumberOfRunningActionsByTag(kTag); }

    KZLayerJson* layout = nullptr;
    Node* mover = nullptr;
    Node* flasher = nullptr;
};

void expectNear(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 0.05f);
    EXPECT_NEAR(actual.y, expected.y, 0.05f);
}

TEST_F(LayoutTimelineTest, LoadingShowsFrameZeroAndReadsTheAnimation) {
    KZActionTimeline* own = layout->getActionTimeline();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->getDuration(), 90);
    EXPECT_EQ(own->getTag(), kTag);
    EXPECT_FALSE(own->isPlaying());
    EXPECT_EQ(mover->getLocalZOrder(), 1);
    EXPECT_EQ(mover->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // Tag 0 and tracks of a nested layout's tags bind nothing.
    EXPECT_EQ(layout->getSubNode("untagged")->getPosition(), Vec2(5, 5));
    Node* nested = layout->getSubLayerJson("inner")->getSubNode("nestedSprite");
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->getPosition(), Vec2(0, 0));
    // Every track kind was read: ten properties plus the skipped "Custom" one (kept, without frames).
    EXPECT_EQ(own->getTracks().size(), 16u);
    EXPECT_TRUE(own->getTracksByTag(1).back()->getFrames().size() == 1u);
    const auto& custom = own->getTracksByTag(1).back()->getFrames().front();
    EXPECT_EQ(custom->easing, engine::tween::EaseType::Custom);
    EXPECT_EQ(custom->easingParams, (std::vector<float>{0, 0, 0.2f, 0.8f, 0.8f, 0.2f, 1, 1}));
    EXPECT_EQ(own->getTracksByTag(1)[1]->getFrames().front()->easing, engine::tween::EaseType::QuadIn);
}

TEST_F(LayoutTimelineTest, DurationsInSeconds) {
    EXPECT_FLOAT_EQ(layout->getAnimationDuration(nullptr), 1.5f);
    EXPECT_FLOAT_EQ(layout->getAnimationDuration(""), 1.5f);
    EXPECT_FLOAT_EQ(layout->getAnimationDuration("aniFlash"), 0.5f);
    EXPECT_FLOAT_EQ(layout->getAnimationDuration("nothing"), 0.0f);
    KZLayerJson* fast = load(KZLayerJson::create("layouts/animated_fast.json"));
    ASSERT_NE(fast, nullptr);
    EXPECT_FLOAT_EQ(fast->getAnimationDuration("aniFlash"), 0.25f);
}

TEST_F(LayoutTimelineTest, WithoutAnAnimationEveryPlayIsNull) {
    KZLayerJson* still = load(KZLayerJson::create("layouts/no_animation.json"));
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->getActionTimeline(), nullptr);
    EXPECT_EQ(still->getAnimationDuration("aniFlash"), 0.0f);
    EXPECT_EQ(still->playAllAnimation(true, true, nullptr, nullptr), nullptr);
    EXPECT_EQ(still->playAnimation("aniFlash", true, true, nullptr, nullptr), nullptr);
    EXPECT_EQ(still->playAnimationOnly("aniFlash", true, true, nullptr, nullptr), nullptr);
    EXPECT_EQ(still->playAnimationFramesOnly("aniFlash", true, true, nullptr, nullptr), nullptr);
    EXPECT_EQ(still->playAnimationRelative(still->getSubNode("mover"), "aniFlash", true, true, nullptr), nullptr);
    still->stopAllAnimation();
    EXPECT_EQ(still->getNumberOfRunningActions(), 0u);
}

TEST_F(LayoutTimelineTest, NamedPlayTweensEveryTrackAndIsRemovedOnceDone) {
    KZActionTimeline* seen = nullptr;
    KZActionTimeline* clone =
        layout->playAnimation("aniMove", false, false, nullptr, [&](KZActionTimeline* t) { seen = t; });
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(seen, clone);
    EXPECT_NE(clone, layout->getActionTimeline());
    EXPECT_EQ(clone->getTag(), kTag);
    play(31);
    expectNear(mover->getPosition(), Vec2(62, 31));
    EXPECT_NEAR(mover->getScaleX(), 1.0f + 0.5167f * 0.5167f, 0.01f);  // quadratic in
    EXPECT_NEAR(mover->getScaleY(), 1.0f + 2.0f * 0.5167f * 0.5167f, 0.02f);
    EXPECT_NEAR(mover->getRotationSkewX(), 46.5f, 0.1f);
    EXPECT_EQ(mover->getLocalZOrder(), 99);
    EXPECT_EQ(mover->getAnchorPoint(), Vec2(0, 1));
    // Flasher frames inside the range play too.
    EXPECT_FALSE(flasher->isVisible());
    EXPECT_EQ(plays(), 1u);
    play(40);
    expectNear(mover->getPosition(), Vec2(120, 60));
    EXPECT_EQ(plays(), 0u);
    // The untagged node and the nested layout's node were never touched.
    EXPECT_EQ(layout->getSubNode("untagged")->getPosition(), Vec2(5, 5));
}

TEST_F(LayoutTimelineTest, ColourAlphaTextureAndVisibilityFrames) {
    ASSERT_NE(layout->playAnimation("aniFlash", false, false, nullptr, nullptr), nullptr);
    play(1);
    EXPECT_TRUE(flasher->isVisible());
    EXPECT_EQ(flasher->getOpacity(), 247);
    frames(15);
    EXPECT_FALSE(flasher->isVisible());
    EXPECT_NEAR(flasher->getOpacity(), 119, 1);
    EXPECT_NEAR(flasher->getColor().r, 119, 1);
    EXPECT_EQ(flasher->getColor().b, 255);
    frames(20);
    EXPECT_TRUE(flasher->isVisible());
    EXPECT_EQ(flasher->getOpacity(), 0);
    EXPECT_EQ(flasher->getColor(), engine::Color3B(0, 0, 255));
    auto* sprite = dynamic_cast<engine::Sprite*>(flasher);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->getTexture(), nullptr);
    EXPECT_EQ(plays(), 0u);
}

TEST_F(LayoutTimelineTest, LoopingPlaysStayUntilStopped) {
    ASSERT_NE(layout->playAnimation("aniFlash", false, true, nullptr, nullptr), nullptr);
    play(75);
    EXPECT_EQ(plays(), 1u);
    EXPECT_FALSE(flasher->isVisible());  // frame 10 + 75 - 60 = 25, the second pass
    layout->stopAllAnimation();
    EXPECT_EQ(plays(), 0u);
    ASSERT_NE(layout->playAllAnimation(false, true, nullptr, nullptr), nullptr);
    play(200);
    EXPECT_EQ(plays(), 1u);
}

TEST_F(LayoutTimelineTest, StopOthersStopsEarlierPlaysAndTheAnimatedNodesActions) {
    ASSERT_NE(layout->playAnimation("aniFlash", false, true, nullptr, nullptr), nullptr);
    ASSERT_NE(layout->playAnimation("aniMove", false, true, nullptr, nullptr), nullptr);
    EXPECT_EQ(plays(), 2u);
    Node* untagged = layout->getSubNode("untagged");
    mover->runAction(engine::RotateBy::create(10.0f, 90.0f));
    untagged->runAction(engine::RotateBy::create(10.0f, 90.0f));
    ASSERT_NE(layout->playAnimation("aniMove", true, true, nullptr, nullptr), nullptr);
    EXPECT_EQ(plays(), 1u);
    EXPECT_EQ(mover->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(untagged->getNumberOfRunningActions(), 1u);
}

TEST_F(LayoutTimelineTest, AnEmptyNamePlaysEverythingWithoutTheCallback) {
    bool called = false;
    KZActionTimeline* clone =
        layout->playAnimation("", false, false, nullptr, [&](KZActionTimeline*) { called = true; });
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(called);
    EXPECT_EQ(clone->getEndFrame(), 90);
}

TEST_F(LayoutTimelineTest, FrameEventsReachTheCallbackOnce) {
    std::vector<std::string> events;
    layout->playAllAnimation(false, false, nullptr, [&](KZActionTimeline* t) {
        t->setFrameEventCallFunc(
            [&](engine::TimelineFrame* frame) { events.push_back(static_cast<engine::EventFrame*>(frame)->value); });
    });
    play(100);
    EXPECT_EQ(events, std::vector<std::string>{"boom"});
}

TEST_F(LayoutTimelineTest, OnlyAndFramesOnlyTrimToTheRange) {
    Node* late = layout->getSubNode("late");
    ASSERT_NE(layout->playAnimationOnly("aniLate", true, false, nullptr, nullptr), nullptr);
    play(5);
    // "Only" keeps the overlapping tracks whole: the mover shows its held frame 60.
    expectNear(mover->getPosition(), Vec2(120, 60));
    expectNear(late->getPosition(), Vec2(7.5f, 7.5f));
    EXPECT_EQ(flasher->getOpacity(), 255);  // its tracks end before the range and are gone

    mover->setPosition(Vec2(1, 2));
    ASSERT_NE(layout->playAnimationFramesOnly("aniLate", true, false, nullptr, nullptr), nullptr);
    play(20);
    // "FramesOnly" dropped the mover's frames outside the range: it keeps its own state.
    EXPECT_EQ(mover->getPosition(), Vec2(1, 2));
    expectNear(late->getPosition(), Vec2(8, 8));
    EXPECT_EQ(plays(), 0u);
}

TEST_F(LayoutTimelineTest, TargetAndRelativePlaysAnimateOneNode) {
    Node* untagged = layout->getSubNode("untagged");
    ASSERT_NE(layout->playAnimation("aniMove", false, false, untagged, nullptr), nullptr);
    EXPECT_EQ(untagged->getNumberOfRunningActionsByTag(kTag), 1u);
    play(31);
    expectNear(untagged->getPosition(), Vec2(62, 31));
    expectNear(mover->getPosition(), Vec2(0, 0));

    mover->setPosition(Vec2(100, 100));
    ASSERT_NE(layout->playAnimationRelative(mover, "aniMove", true, false, nullptr), nullptr);
    EXPECT_EQ(mover->getNumberOfRunningActionsByTag(kTag), 1u);
    play(31);
    expectNear(mover->getPosition(), Vec2(162, 131));
    play(40);
    expectNear(mover->getPosition(), Vec2(220, 160));
    EXPECT_EQ(mover->getNumberOfRunningActionsByTag(kTag), 0u);
}

TEST_F(LayoutTimelineTest, InnerActionStartsTheNestedAnimationOnlyWhenLandedOn) {
    KZLayerJson* inner = layout->getSubLayerJson("inner");
    Node* nested = inner->getSubNode("nestedSprite");
    // Jumping straight to frame 70 passes the inner action at frame 20 without starting it.
    ASSERT_NE(layout->playAnimation("aniLate", false, false, nullptr, nullptr), nullptr);
    play(5);
    EXPECT_EQ(inner->getNumberOfRunningActions(), 0u);
    layout->stopAllAnimation();

    ASSERT_NE(layout->playAllAnimation(false, false, nullptr, nullptr), nullptr);
    play(50);
    EXPECT_EQ(inner->getNumberOfRunningActionsByTag(kTag), 1u);
    EXPECT_NEAR(nested->getPositionX(), 30.0f, 1.5f);
    EXPECT_NE(nested->getPositionX(), 999.0f);
    play(60);
    // The inner play is cut to the frames the outer one has left (90 - 20 = 70, more than its 60).
    EXPECT_NEAR(nested->getPositionX(), 60.0f, 0.05f);
    EXPECT_EQ(inner->getNumberOfRunningActions(), 0u);
}

TEST_F(LayoutTimelineTest, InnerActionTypesLoopHoldAndAreCutToTheOuterRest) {
    KZLayerJson* outer = load(KZLayerJson::create("layouts/inner_types.json"));
    ASSERT_NE(outer, nullptr);
    Node* looping = outer->getSubLayerJson("inner1")->getSubNode("nestedSprite");
    Node* held = outer->getSubLayerJson("inner2")->getSubNode("nestedSprite");
    Node* cut = outer->getSubLayerJson("inner3")->getSubNode("nestedSprite");
    // Showing frame 0 on loading already enters the inner action key frames at frame 0.
    EXPECT_EQ(outer->getSubLayerJson("inner1")->getNumberOfRunningActionsByTag(kTag), 1u);
    outer->getSubLayerJson("inner1")->stopAllAnimation();
    ASSERT_NE(outer->playAllAnimation(false, false, nullptr, nullptr), nullptr);
    play(75);
    // The looping inner play of range "move" (0 to 60) goes round; the single frame holds frame 30; the inner
    // play started at outer frame 50 gets the 10 frames the outer play has left.
    EXPECT_NEAR(looping->getPositionX(), 15.0f, 1.5f);
    EXPECT_EQ(outer->getSubLayerJson("inner1")->getNumberOfRunningActionsByTag(kTag), 1u);
    EXPECT_NEAR(held->getPositionX(), 30.0f, 0.05f);
    EXPECT_EQ(outer->getSubLayerJson("inner2")->getNumberOfRunningActions(), 0u);
    EXPECT_NEAR(cut->getPositionX(), 10.0f, 0.05f);
    EXPECT_EQ(outer->getSubLayerJson("inner3")->getNumberOfRunningActions(), 0u);
}

TEST_F(LayoutTimelineTest, PositionFrameAdjusters) {
    KZActionTimeline* t = layout->getActionTimeline()->clone();
    t->setPositionFrameOffset(Vec2(1, 1));
    auto firstPosition = [&](int tag) {
        return static_cast<engine::PositionFrame*>(t->getTracksByTag(tag).front()->getFrames().front().get())->value;
    };
    EXPECT_EQ(firstPosition(1), Vec2(1, 1));
    EXPECT_EQ(firstPosition(4), Vec2(8, 8));
    t->setKeyframePosition(1, Vec2(5, 5));
    EXPECT_EQ(static_cast<engine::PositionFrame*>(t->getTracksByTag(1).front()->getFrames()[1].get())->value,
              Vec2(5, 5));
    t->setLastKeyframePosition(Vec2(9, 9));
    EXPECT_EQ(static_cast<engine::PositionFrame*>(t->getTracksByTag(4).front()->getFrames().back().get())->value,
              Vec2(9, 9));
    t->removeOtherAnimationTimeline("aniLate", true);
    EXPECT_TRUE(t->getTracksByTag(2).empty());
    t->removeOtherAnimationTimeline("unknown", true);
    EXPECT_FALSE(t->getTracksByTag(4).empty());
}

}  // namespace
