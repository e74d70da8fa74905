/*
 * Crosses a table of node factories with a table of actions in one nested loop, so a row added to
 * either table is tried against all rows of the other. For each pair a new node joins the running
 * scene, the row's prepare sets its start state, the action runs out, and the row's check reads
 * the node back. ProgressTo needs a percentage, so it stays out of the table and has two tests of
 * its own: one steps the timer by hand to look at values on the way, the other runs the action on
 * a node it cannot drive.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/ClippingRectangleNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/SceneTestSupport.h"
#include "engine/scene/Sprite.h"
#include "support/TestSupport.h"

namespace engine {
namespace {

// The seam between the actions and the node kinds: every property action, run to its end on every node kind
// that has the property, leaves the property (and what drawing reads: the displayed colour and opacity) at the
// action's end value, without an assertion report.

struct Kind {
    const char* name;
    // Called once per property, so no pair sees a node that an earlier action has changed.
    std::function<Node*()> make;
};

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
        {"Node", [] { return Node::create(); }},
        {"Layer", [] { return Layer::create(); }},
        {"LayerColor", [] { return LayerColor::create(Color4B(10, 20, 30, 255), 40, 40); }},
        {"LayerGradient", [] { return LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255)); }},
        {"Sprite", [] { return Sprite::create(); }},
        {"Label", [] { return Label::create(); }},
        {"Scale9Sprite", [] { return Scale9Sprite::create(); }},
        {"ProgressTimer", [] { return ProgressTimer::create(Sprite::create()); }},
        {"ParticleSystemQuad", [] { return ParticleSystemQuad::createWithTotalParticles(4); }},
        {"ClippingRectangleNode", [] { return ClippingRectangleNode::create(Rect(0, 0, 10, 10)); }},
    };
    return all;
}

struct PropertyCase {
    const char* name;
    // Makes a new action for each pair, so no elapsed time or start value carries over from one
    // node to the next.
    std::function<FiniteTimeAction*()> action;
    std::function<void(Node*)> prepare;  // the start state, before the action runs
    std::function<void(const Node*)> check;
};

// Relative rows need a known start: ScaleBy multiplies, 1.5 x 2 = 3, while TintBy adds per
// channel, white plus (-55, 0, -255) = (200, 255, 0). FadeIn and Show first set the opposite
// state, since a node that is already opaque or visible would pass without the action doing
// anything.
const std::vector<PropertyCase>& properties() {
    static const std::vector<PropertyCase> all = {
        {"MoveTo",
         [] {
             return MoveTo::create(0.2f, {30, 40});
         },
         [](Node*) {}, [](const Node* n) { EXPECT_EQ(n->getPosition(), Vec2(30, 40)); }},
        {"MoveBy",
         [] {
             // Added to the prepared (10, 10): 10 + 5 = 15 and 10 - 5 = 5.
             return MoveBy::create(0.2f, {5, -5});
         },
         [](Node* n) { n->setPosition(10, 10); }, [](const Node* n) { EXPECT_EQ(n->getPosition(), Vec2(15, 5)); }},
        {"Place",
         [] {
             return Place::create({7, 8});
         },
         [](Node*) {}, [](const Node* n) { EXPECT_EQ(n->getPosition(), Vec2(7, 8)); }},
        {"ScaleTo", [] { return ScaleTo::create(0.2f, 2.0f, 3.0f); }, [](Node*) {},
         [](const Node* n) {
             // The axes get different values, so mixing up x and y fails here.
             EXPECT_FLOAT_EQ(n->getScaleX(), 2.0f);
             EXPECT_FLOAT_EQ(n->getScaleY(), 3.0f);
         }},
        {"ScaleBy", [] { return ScaleBy::create(0.2f, 2.0f); }, [](Node* n) { n->setScale(1.5f); },
         [](const Node* n) { EXPECT_FLOAT_EQ(n->getScale(), 3.0f); }},
        {"RotateTo", [] { return RotateTo::create(0.2f, 90.0f); }, [](Node*) {},
         [](const Node* n) { EXPECT_FLOAT_EQ(n->getRotation(), 90.0f); }},
        {"RotateBy", [] { return RotateBy::create(0.2f, 45.0f); }, [](Node* n) { n->setRotation(10); },
         [](const Node* n) { EXPECT_FLOAT_EQ(n->getRotation(), 55.0f); }},
        {"SkewTo", [] { return SkewTo::create(0.2f, 10.0f, 20.0f); }, [](Node*) {},
         [](const Node* n) {
             EXPECT_FLOAT_EQ(n->getSkewX(), 10.0f);
             EXPECT_FLOAT_EQ(n->getSkewY(), 20.0f);
         }},
        {"SkewBy", [] { return SkewBy::create(0.2f, 5.0f, -5.0f); }, [](Node* n) { n->setSkewX(1); },
         [](const Node* n) {
             // Only x is prepared: 1 + 5 = 6, while y goes from its default 0 to -5.
             EXPECT_FLOAT_EQ(n->getSkewX(), 6.0f);
             EXPECT_FLOAT_EQ(n->getSkewY(), -5.0f);
         }},
        {"FadeTo", [] { return FadeTo::create(0.2f, 100); }, [](Node*) {},
         [](const Node* n) {
             // Both are read because an action could set the node's own opacity without the change
             // reaching the displayed one.
             EXPECT_EQ(n->getOpacity(), 100);
             EXPECT_EQ(n->getDisplayedOpacity(), 100);
         }},
        {"FadeOut", [] { return FadeOut::create(0.2f); }, [](Node*) {},
         [](const Node* n) { EXPECT_EQ(n->getDisplayedOpacity(), 0); }},
        {"FadeIn", [] { return FadeIn::create(0.2f); }, [](Node* n) { n->setOpacity(0); },
         [](const Node* n) { EXPECT_EQ(n->getDisplayedOpacity(), 255); }},
        {"TintTo", [] { return TintTo::create(0.2f, 10, 20, 30); }, [](Node*) {},
         [](const Node* n) {
             EXPECT_EQ(n->getColor(), Color3B(10, 20, 30));
             EXPECT_EQ(n->getDisplayedColor(), Color3B(10, 20, 30));
         }},
        {"TintBy", [] { return TintBy::create(0.2f, -55, 0, -255); }, [](Node* n) { n->setColor(Color3B::WHITE); },
         [](const Node* n) { EXPECT_EQ(n->getDisplayedColor(), Color3B(200, 255, 0)); }},
        {"Hide", [] { return Hide::create(); }, [](Node*) {}, [](const Node* n) { EXPECT_FALSE(n->isVisible()); }},
        {"Show", [] { return Show::create(); }, [](Node* n) { n->setVisible(false); },
         [](const Node* n) { EXPECT_TRUE(n->isVisible()); }},
        {"ToggleVisibility", [] { return ToggleVisibility::create(); }, [](Node*) {},
         [](const Node* n) { EXPECT_FALSE(n->isVisible()); }},
    };
    return all;
}

class PropertyActionTest : public enginetest::RunningScene {};

TEST_F(PropertyActionTest, EveryPropertyActionReachesItsEndOnEveryNodeKind) {
    for (const Kind& kind : kinds()) {
        for (const PropertyCase& property : properties()) {
            // Failures of all pairs come from the same few lines, so the trace is what tells which
            // pair broke.
            SCOPED_TRACE(std::string(property.name) + " on " + kind.name);
            // A capture per pair, opened before the node is made, counts errors from creation
            // onwards against the pair that caused them.
            testsupport::LogCapture log;
            Node* n = kind.make();
            ASSERT_NE(n, nullptr);
            scene->addChild(n);
            // Must come before runAction, because the relative actions work from the state the
            // node has when they start.
            property.prepare(n);
            n->runAction(property.action());
            // 30 frames of 1/60 s make 0.5 s, well past the 0.2 s of the longest action in the
            // table.
            frames(30, 1.0f / 60);
            EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
            property.check(n);
            EXPECT_EQ(log.errorCount(), 0u);
            // Empties the scene for the next pair. Keep it last: the scene may hold the only
            // reference, so n must not be used afterwards.
            n->removeFromParent();
        }
    }
}

TEST_F(PropertyActionTest, ProgressToDrivesTheProgressBar) {
    testsupport::LogCapture log;
    Sprite* bar = Sprite::create();
    bar->setContentSize({200, 20});
    ProgressTimer* timer = ProgressTimer::create(bar);
    scene->addChild(timer);
    timer->setPercentage(10);

    timer->runAction(ProgressTo::create(0.2f, 60));
    // A frame of no length lets the action start, so that the following 0.1 s is exactly half of
    // its 0.2 s.
    frames(1, 0.0f);
    frames(1, 0.1f);
    // 10 + (60 - 10) x 0.5 = 35.
    EXPECT_FLOAT_EQ(timer->getPercentage(), 35.0f);  // halfway from where it was
    frames(1, 0.1f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 60.0f);
    // 60 % of the bar's 200 points of width.
    EXPECT_FLOAT_EQ(timer->getShownRect().size.width, 120.0f);

    timer->runAction(ProgressTo::create(0.1f, 100, 0));  // from a given value
    frames(1, 0.0f);
    // The timer stood at 60, so reading 100 after a frame of no length shows that the given start
    // value is applied at once.
    EXPECT_FLOAT_EQ(timer->getPercentage(), 100.0f);
    frames(1, 0.1f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 0.0f);
    EXPECT_EQ(log.errorCount(), 0u);
}

TEST_F(PropertyActionTest, ProgressToOnANodeWithoutAPercentageIsReportedAndHarmless) {
    testsupport::LogCapture log;
    Node* n = addNode();
    n->setPosition(3, 4);
    n->runAction(ProgressTo::create(0.1f, 50));
    frames(10, 1.0f / 60);
    // Ten frames outlast the 0.1 s action, so a count of one means the error is reported once per
    // run and not once per frame.
    EXPECT_EQ(log.errorCount(), 1u);
    EXPECT_EQ(n->getPosition(), Vec2(3, 4));
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

}  // namespace
}  // namespace engine
