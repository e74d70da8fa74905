/*
 * Runs the framework's instant actions and its random delay through real engine frames and checks
 * their effect. The fixture enters a scene by hand; a test adds nodes to it, starts actions on
 * them, and steps frames so that the shared action manager carries them out. A frame of zero
 * length is enough for instant actions and also starts a delay without using up its time. Enable
 * and user-tag actions are checked twice, on a recording node defined here and on a framework
 * layer.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/actions/ActionManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/director/Director.h"
#include "engine/director/FrameDriver.h"
#include "engine/director/Scheduler.h"
#include "engine/scene/Scene.h"
#include "framework/actions/KZActionInstant.h"
#include "framework/actions/KZActionTarget.h"
#include "framework/nodes/KZLayer.h"
#include "framework/utils/KZUtils.h"
#include "support/TestSupport.h"

namespace {

using namespace framework;

/// A node that takes the enable and user-tag actions, as the touch base does.
class TaggedNode : public engine::Node, public KZActionTarget {
public:
    static TaggedNode* create() {
        auto* node = new TaggedNode();
        // The new node belongs to the autorelease pool, so the caller has to give it an owner, as
        // add() does, to keep it beyond the pool's next release.
        node->autorelease();
        return node;
    }
    // Calls are recorded in order instead of being applied, so a test can check both arguments and
    // the sequence.
    void setEnabled(bool enabled, bool recursive) override { enabledCalls.push_back({enabled, recursive}); }
    void setUserTag(float tag) override { userTag = tag; }
    std::vector<std::pair<bool, bool>> enabledCalls;
    float userTag = 0.0f;
};

class KZActionInstantTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene_ = engine::Scene::create();
        // Entered before nodes are added, so that actions started on its children run in the next
        // frame. TearDown leaves in the reverse order.
        scene_->onEnter();
        scene_->onEnterTransitionDidFinish();
    }
    void TearDown() override {
        scene_->onExitTransitionDidStart();
        scene_->onExit();
        scene_->cleanup();
        scene_ = nullptr;
        // The action manager belongs to the shared director, so actions left over would carry on
        // into the next test.
        engine::Director::getInstance()->getActionManager().removeAllActions();
        engine::stepEngineFrame(0.0f);
    }
    template <typename T = engine::Node>
    T* add(T* node) {
        scene_->addChild(node);
        return node;
    }
    static void frames(int n, float dt) { engine::runEngineFrames(n, dt); }

    engine::RefPtr<engine::Scene> scene_;
};

TEST_F(KZActionInstantTest, ShowAndHideActOnTheirOwnNodeNotTheTarget) {
    engine::Node* target = add(engine::Node::create());
    engine::Node* other = add(engine::Node::create());
    other->setVisible(false);
    // The action is run by target but changes the node it was created with, so the two must be
    // told apart in the checks below.
    target->runAction(KZActionShow::create(other));
    frames(1, 0.0f);
    EXPECT_TRUE(other->isVisible());
    EXPECT_TRUE(target->isVisible());

    // The second hide is a clone, which has to run as well as its original within the same frame.
    target->runAction(engine::Sequence::create({KZActionHide::create(other), KZActionHide::create(other)->clone()}));
    frames(1, 0.0f);
    EXPECT_FALSE(other->isVisible());
    EXPECT_TRUE(target->isVisible());

    // A node that is gone by the time the action runs is simply not there to change.
    engine::RefPtr<engine::Node> doomed = engine::Node::create();
    target->runAction(engine::Sequence::create(
        {engine::DelayTime::create(0.1f), KZActionShow::create(doomed.get()), KZActionHide::create(doomed.get())}));
    // The 0.1 second delay has not started yet, so the last reference held here goes before the
    // show and hide get their turn.
    doomed = nullptr;
    frames(3, 0.1f);
    EXPECT_TRUE(target->isVisible());
}

TEST_F(KZActionInstantTest, ZOrderEnabledAndUserTagChangeTheTarget) {
    engine::Node* plain = add(engine::Node::create());
    TaggedNode* tagged = add(TaggedNode::create());
    // The last action is a clone, so the recorded (true, false) also proves that cloning keeps
    // both arguments.
    tagged->runAction(
        engine::Sequence::create({KZActionSetZOrder::create(7), KZActionSetEnabled::create(false, true),
                                  KZActionSetUserTag::create(2.5f), KZActionSetEnabled::create(true, false)->clone()}));
    // A target that is no touch node only takes the z order.
    plain->runAction(engine::Sequence::create(
        {KZActionSetZOrder::create(-3), KZActionSetEnabled::create(false, true), KZActionSetUserTag::create(1.0f)}));
    // One frame of zero length runs each sequence to its end, since neither contains an action
    // that takes time.
    frames(1, 0.0f);
    EXPECT_EQ(tagged->getLocalZOrder(), 7);
    EXPECT_EQ(tagged->enabledCalls, (std::vector<std::pair<bool, bool>>{{false, true}, {true, false}}));
    EXPECT_EQ(tagged->userTag, 2.5f);
    EXPECT_EQ(plain->getLocalZOrder(), -3);
    EXPECT_EQ(scene_->getChildren().front(), plain);
}

TEST_F(KZActionInstantTest, StopEffectStopsTheSound) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("loop.wav"), testsupport::wavFile(2));
    // The sound is added by its path but played by the bare name "loop", without folder or
    // extension.
    KZUtils::addEffect(dir.file("loop.wav"));
    // Looping keeps the short sound from ending by itself, which would look like a successful
    // stop.
    const int id = KZUtils::playEffect("loop", true);
    // A negative id would mean that nothing plays, and it would turn into a huge number in the
    // unsigned cast below.
    ASSERT_GE(id, 0);
    engine::Node* node = add(engine::Node::create());
    node->runAction(engine::Sequence::create(
        {engine::DelayTime::create(0.1f), KZActionStopEffect::create(static_cast<unsigned>(id))}));
    // This frame only starts the sequence; its delay has not passed, so the sound must still be
    // there.
    frames(1, 0.0f);
    EXPECT_TRUE(KZUtils::isEffectPlayingOrPaused(id));
    frames(2, 0.1f);
    EXPECT_FALSE(KZUtils::isEffectPlayingOrPaused(id));
    // Sound state is shared between tests, so it is cleared here.
    KZUtils::resetSound();
}

TEST_F(KZActionInstantTest, RandomDelayIsDrawnInStepsAndAgainAtEveryStart) {
    KZUtils::randomize();
    std::set<float> durations;
    for (int i = 0; i < 20; ++i) {
        KZActionDelayTimeRandom* delay = KZActionDelayTimeRandom::create(1.0f, 2.0f);
        const float d = delay->getDuration();
        EXPECT_GE(d, 1.0f);
        EXPECT_LT(d, 2.0f);
        // Draws lie on a grid of 1/10000 second: 1.2345 gives 2345. Float rounding between 1 and 2
        // shifts this by less than 0.001, well inside the tolerance of 0.01.
        const double steps = (static_cast<double>(d) - 1.0) * 10000.0;
        EXPECT_NEAR(steps, std::round(steps), 0.01) << d;
        durations.insert(d);
    }
    EXPECT_GT(durations.size(), 10u);

    // Run again and again: each start draws a fresh time and waits the whole of it.
    engine::Node* node = add(engine::Node::create());
    // Held by a reference because the same action is started again after the manager has finished
    // with it.
    engine::RefPtr<KZActionDelayTimeRandom> delay = KZActionDelayTimeRandom::create(0.5f, 1.0f);
    std::set<float> drawn;
    for (int run = 0; run < 4; ++run) {
        node->runAction(delay.get());
        frames(1, 0.0f);  // the start frame
        // The duration is read after the start frame, because starting replaces the value drawn
        // before.
        const float d = delay->getDuration();
        EXPECT_GE(d, 0.5f);
        EXPECT_LT(d, 1.0f);
        drawn.insert(d);
        int steps = 0;
        // The limit of 200 steps is 2 seconds, twice the longest delay, so an action that fails to
        // finish can't hang the test.
        while (node->getNumberOfRunningActions() > 0 && steps < 200) {
            frames(1, 0.01f);
            ++steps;
        }
        // The delay ends on the first step at or past its time, up to one step late: 0.5034 ends
        // at step 51, or 0.51. The extra 0.0001 allows for rounding.
        EXPECT_NEAR(steps * 0.01f, d, 0.0101f);
    }
    EXPECT_GT(drawn.size(), 1u);

    // Degenerate ranges wait the minimum.
    EXPECT_EQ(KZActionDelayTimeRandom::create(0.3f, 0.3f)->getDuration(), 0.3f);
    EXPECT_EQ(KZActionDelayTimeRandom::create(0.3f, 0.1f)->getDuration(), 0.3f);
    // A negative minimum is raised to 0, so the delay can't be shorter than no time.
    EXPECT_EQ(KZActionDelayTimeRandom::create(-1.0f, -0.5f)->getDuration(), 0.0f);
}

}  // namespace

TEST_F(KZActionInstantTest, EnableAndUserTagReachTheTouchBaseOfAFrameworkNode) {
    framework::KZLayer* layer = add(framework::KZLayer::create());
    ASSERT_NE(layer, nullptr);
    layer->runAction(framework::KZActionSetEnabled::create(false, false));
    layer->runAction(framework::KZActionSetUserTag::create(7.0f));
    // The two actions run side by side on the layer, not in a sequence, and both are done within
    // these frames.
    frames(2, 1.0f / 60.0f);
    EXPECT_FALSE(layer->isEnabled());
    EXPECT_FLOAT_EQ(layer->getUserTag(), 7.0f);
}
