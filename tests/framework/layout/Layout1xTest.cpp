#include "LayoutTestSupport.h"
#include "engine/actions/Tween.h"
#include "framework/layout/KZLayerJson1x.h"
#include "support/TestSupport.h"

namespace {

using engine::Node;
using engine::Vec2;
using framework::KZLayerJson;
using framework::KZLayerJson1x;

class Layout1xTest : public layouttest::LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        auto& hooks = KZLayerJson::skeletonHooks();
        hooks.create = [this](const std::string& json, const std::string& atlas) {
            skeletonFiles = json + "|" + atlas;
            return Node::create();
        };
        hooks.setTouchAbleSize = [this](Node*, float w, float h) { touchSize = engine::Size(w, h); };
        hooks.playAnimation = [this](Node*, const std::string& name, bool loop) {
            skeletonPlay = name + (loop ? " loop" : "");
        };
        KZLayerJson* built = load(KZLayerJson::create("layouts/v1_all.json"));
        layout = dynamic_cast<KZLayerJson1x*>(built);
        ASSERT_NE(layout, nullptr);
    }
    KZLayerJson1x* layout = nullptr;
    std::string skeletonFiles, skeletonPlay;
    engine::Size touchSize;
};

TEST_F(Layout1xTest, BuildsTheTreeWithPositionsFromTheParentsAnchor) {
    struct Expect {
        const char* name;
        Vec2 position;
        Vec2 anchor;
        int z;
        bool kzBase;
    };
    const Expect table[] = {
        {"image", {10, 20}, {0, 1}, 5, true},        {"button", {-20, -10}, {0.5f, 0.5f}, 0, true},
        {"label", {0, 0}, {0.5f, 0.5f}, 0, false},   {"panel", {10, 20}, {0.5f, 0.5f}, 0, true},
        {"child", {110, 70}, {0.5f, 0.5f}, 0, true}, {"spine", {0, 0}, {0.5f, 0.5f}, 0, false},
    };
    for (const Expect& e : table) {
        SCOPED_TRACE(e.name);
        Node* n = layout->getSubNode(e.name);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->getName(), e.name);
        EXPECT_EQ(n->getPosition(), e.position);
        EXPECT_EQ(n->getAnchorPoint(), e.anchor);
        EXPECT_EQ(n->getLocalZOrder(), e.z);
        EXPECT_EQ(framework::KZBase::convertToKZBase(n) != nullptr, e.kzBase);
        if (auto* base = framework::KZBase::convertToKZBase(n)) {
            EXPECT_EQ(base->getSavedPosition(), e.position);
        }
    }
    EXPECT_EQ(layout->getContentSize(), engine::Size(768, 1024));
    for (const char* gone : {"unknown", "underUnknown", "spineNoAtlas"}) {
        EXPECT_EQ(layout->getSubNode(gone), nullptr) << gone;
    }

    framework::KZSprite* image = layout->getSubSprite("image");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getContentSize(), engine::Size(40, 30));
    EXPECT_EQ(image->getColor(), engine::Color3B(10, 20, 30));
    EXPECT_EQ(image->getOpacity(), 100);
    EXPECT_TRUE(image->isFlippedX());
    EXPECT_EQ(image->getTag(), 3);
    EXPECT_EQ(image->getScaleY(), 3.0f);
    EXPECT_EQ(image->getRotationSkewX(), 45.0f);
    EXPECT_EQ(image->getSpriteFileName(), "button/menu.png");

    framework::KZButton* button = layout->getSubButton("button");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->getClickEffect());
    ASSERT_NE(button->getTitleControl(), nullptr);
    EXPECT_EQ(button->getTitleControl()->getString(), "OK");
    EXPECT_EQ(button->getDisabledSpriteFileName(), "button/menu.png");

    engine::Label* label = layout->getSubLabel("label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getDimensions(), engine::Size(100, 40));
    EXPECT_EQ(label->getTTFConfig().fontSize, 24.0f);
    EXPECT_EQ(label->getHorizontalAlignment(), engine::TextHAlignment::Right);
    EXPECT_EQ(label->getVerticalAlignment(), engine::TextVAlignment::Top);
    EXPECT_EQ(label->getTextColor(), engine::Color4B(255, 0, 0, 255));
    EXPECT_EQ(label->getOpacity(), 200);
    EXPECT_EQ(layout->getSubLabel("bmfont")->getString(), "42");

    EXPECT_NE(dynamic_cast<framework::KZVScrollLayer*>(layout->getSubNode("scroll")), nullptr);
    EXPECT_NE(dynamic_cast<framework::KZHScrollLayer*>(layout->getSubNode("list")), nullptr);
    EXPECT_TRUE(layout->getSubScrollLayer("pages")->isPaging());
    EXPECT_EQ(layout->getSubScrollLayer("scroll")->getItemCount(), 1);
    EXPECT_TRUE(layout->getSubLayer("panel")->isClipAreaEnabled());
    EXPECT_EQ(skeletonFiles, "skeleton/hero.json|skeleton/hero.atlas");
    EXPECT_EQ(skeletonPlay, "walk loop");
    EXPECT_EQ(touchSize, engine::Size(50, 60));
    EXPECT_FALSE(layout->usesSpriteSheets());
}

TEST_F(Layout1xTest, AnimationsAreReadIntoActionSequences) {
    EXPECT_FLOAT_EQ(layout->getAnimationDuration("move"), 3.0f);
    EXPECT_FLOAT_EQ(layout->getAnimationDuration("spin"), 1.0f);
    EXPECT_EQ(layout->getAnimationDuration("empty"), 0.0f);
    EXPECT_EQ(layout->getAnimationDuration(nullptr), 0.0f);
    EXPECT_FALSE(layout->isAnimationLoop("move"));
    EXPECT_TRUE(layout->isAnimationLoop("spin"));
    ASSERT_EQ(layout->getAnimations().count("move"), 1u);
    EXPECT_EQ(layout->getAnimations().at("move").nodes.size(), 1u);  // unknown key and frameless node skipped

    Node* child = layout->getSubNode("child");
    layout->playAnimation("move", false, false, nullptr, nullptr);
    EXPECT_TRUE(layout->isAnimationPlaying("move"));
    frames(1);
    wait(1.0f);
    // Positions are relative to the parent panel's anchor: (50, 0) + (100, 50).
    EXPECT_NEAR(child->getPositionX(), 150.0f, 0.1f);
    EXPECT_NEAR(child->getPositionY(), 50.0f, 0.1f);
    EXPECT_NEAR(child->getScaleX(), 2.0f, 0.01f);
    EXPECT_NEAR(child->getOpacity(), 128, 1);
    wait(1.0f);
    // "tweenType" 23 is back out (not elastic out): half way through the last group, 40 points up from 50.
    EXPECT_NEAR(child->getPositionY(), 50.0f + 40.0f * engine::tween::backOut(0.5f), 0.5f);
    wait(1.1f);
    EXPECT_NEAR(child->getPositionY(), 90.0f, 0.1f);
    EXPECT_NEAR(child->getRotationSkewX(), 90.0f, 0.1f);
    EXPECT_FALSE(layout->isAnimationPlaying("move"));

    layout->playAllAnimation(false, false, nullptr, nullptr);
    EXPECT_TRUE(layout->isAnimationPlaying("spin"));
    EXPECT_TRUE(layout->isAnimationPlaying("move"));
    wait(2.0f);
    EXPECT_TRUE(layout->isAnimationPlaying("spin"));
    layout->stopAnimation("spin");
    EXPECT_FALSE(layout->isAnimationPlaying("spin"));
    layout->playAnimation("spin", true, false, nullptr, nullptr);
    layout->stopAllAnimation();
    EXPECT_FALSE(layout->isAnimationPlaying("spin"));
    EXPECT_FALSE(layout->isAnimationPlaying("move"));
    layout->playAnimation("unknown", true, false, nullptr, nullptr);
    layout->stopAnimation(nullptr);
    EXPECT_FALSE(layout->isAnimationPlaying("unknown"));
}

TEST_F(Layout1xTest, SpriteSheetsLoadImagesByFrameName) {
    auto* sheet = dynamic_cast<KZLayerJson1x*>(load(KZLayerJson::create("layouts/v1_sheet.json")));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->usesSpriteSheets());
    framework::KZSprite* framed = sheet->getSubSprite("framed");
    ASSERT_NE(framed, nullptr);
    EXPECT_TRUE(framed->isFrameBased());
    EXPECT_EQ(framed->getContentSize(), engine::Size(8, 8));
}

TEST_F(Layout1xTest, WrongValuesAreLoggedAndSkipped) {
    testsupport::LogCapture log;
    auto* wrong = dynamic_cast<KZLayerJson1x*>(load(KZLayerJson::create("layouts/v1_wrong.json")));
    ASSERT_NE(wrong, nullptr);
    EXPECT_FALSE(wrong->usesSpriteSheets());
    for (const char* what : {"member \"options\" is an array", "member \"name\" is a number",
                             "member \"opacity\" is -4", "skeleton \"badSpine\" has no readable",
                             "a child is not an object", "negative \"unittime\"", "frame 2 comes before"}) {
        EXPECT_TRUE(log.contains(what)) << what;
    }
    EXPECT_EQ(wrong->getSubNode("badSpine"), nullptr);
    wrong->playAllAnimation(true, false, nullptr, nullptr);
    frames(30);
}

}  // namespace
