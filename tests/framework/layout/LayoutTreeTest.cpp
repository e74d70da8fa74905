/*
 * Loads JSON layout files and checks both products of a load: the tree of nodes and the name table
 * that finds them. Tests create a layout through the fixture's `load`, then look nodes up by name
 * or index and compare them with literal values. Two tests also set static state, the skeleton
 * hooks and the message source, and do so before creating the layout because the loader consults
 * it while it builds. Several tests share `layouts/all_kinds.json`, so a change to that file can
 * affect expectations in more than one of them.
 */
#include <cmath>
#include <functional>

#include "LayoutTestSupport.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scale9Sprite.h"
#include "framework/layout/KZLayerJson2x.h"
#include "framework/layout/KZLayerJsonEx.h"
#include "framework/skeleton/KZSkeletonAnimation.h"
#include "support/TestSupport.h"

namespace {

using engine::Color3B;
using engine::Node;
using engine::Vec2;
using framework::KZLayerJson;

// Adds nothing to the base fixture; it only gives these tests a suite name of their own.
class LayoutTreeTest : public layouttest::LayoutTest {};

// One row of the general-properties table. `name` serves twice, as the lookup key and as the node
// name expected on the result. The type is held as a predicate because rows for different node
// classes must fit in one array.
struct Expect {
    const char* name;
    std::function<bool(Node*)> kind;
    Vec2 position;
    Vec2 anchor;
    engine::Size size;  // negative: not checked
    Color3B color;
    bool visible;
    int z;
};

// Builds a type check on `dynamic_cast`, so a subclass of T passes as well. A row therefore states
// the least a node must be, not its exact class.
template <typename T>
std::function<bool(Node*)> is() {
    return [](Node* n) { return dynamic_cast<T*>(n) != nullptr; };
}
// Matches a node that is neither a framework node nor a label. It rules those two out and does not
// prove that the node is exactly an `engine::Node`.
std::function<bool(Node*)> plain() {
    return [](Node* n) {
        return framework::KZBase::convertToKZBase(n) == nullptr && dynamic_cast<engine::Label*>(n) == nullptr;
    };
}

TEST_F(LayoutTreeTest, BuildsEveryNodeKindWithItsGeneralProperties) {
    // Has to exist before the load, since the message about the missing map is written while the
    // layout is built and is looked for further down.
    testsupport::LogCapture log;
    KZLayerJson* layout = load(KZLayerJson::create("layouts/all_kinds.json"));
    ASSERT_NE(layout, nullptr);
    // The load goes through `create` of the base class, yet the object has to be the 2x reader.
    ASSERT_NE(dynamic_cast<framework::KZLayerJson2x*>(layout), nullptr);
    EXPECT_EQ(layout->getJsonFileName(), "layouts/all_kinds.json");
    EXPECT_EQ(layout->getContentSize(), engine::Size(768, 1024));

    // A width of -1 fails the `e.size.width >= 0` test in the loop, so rows with this value skip
    // the size comparison.
    const engine::Size any(-1, -1);
    const Color3B white = Color3B::WHITE;
    // The `sprite` row is the one that departs from white and visible, which shows that colour and
    // visibility are read from the record and not left at a default. The two records called `twin`
    // share a single row, because a lookup by name reaches the first of them.
    const Expect table[] = {
        {"panel", is<framework::KZLayer>(), {100, 200}, {0.5f, 0.5f}, {200, 100}, white, true, 10},
        {"inner", is<framework::KZSprite>(), {5, 6}, {0, 0}, any, white, true, 10},
        {"sprite", is<framework::KZSprite>(), {10.45f, 0.0f}, {0, 0}, any, {200, 100, 50}, false, 40},
        {"layoutOnly", plain(), {3, 4}, {0, 0}, any, white, true, 70},
        {"qmSprite", is<framework::KZSprite>(), {0, 0}, {0, 0}, any, white, true, 80},
        {"image", is<framework::KZSpriteImageView>(), {20, 30}, {0, 0}, {90, 40}, white, true, 90},
        {"button", is<framework::KZButton>(), {300, 400}, {0, 0}, any, white, true, 100},
        {"label", is<engine::Label>(), {50, 60}, {0, 0}, {200, 50}, white, true, 120},
        {"bmfont", is<engine::Label>(), {0, 0}, {0, 0}, any, white, true, 140},
        {"spine", is<framework::KZSkeletonAnimation>(), {10, 10}, {0, 0}, any, white, true, 150},
        {"hscroll", is<framework::KZHScrollLayer>(), {0, 500}, {0, 0}, {300, 200}, white, true, 160},
        {"vscroll", is<framework::KZVScrollLayer>(), {0, 0}, {0, 0}, {100, 100}, white, true, 170},
        {"list", is<framework::KZVScrollLayer>(), {400, 0}, {0, 0}, {200, 300}, white, true, 180},
        {"pages", is<framework::KZHScrollLayer>(), {0, 800}, {0, 0}, {300, 200}, white, true, 190},
        {"particle", is<engine::ParticleSystemQuad>(), {5, 5}, {0, 0}, any, white, true, 200},
        {"nested", is<framework::KZLayerJson2x>(), {600, 700}, {0, 0}, {100, 100}, white, true, 210},
        {"twin", is<framework::KZSprite>(), {1, 1}, {0, 0}, any, white, true, 220},
        {"lowerCase", is<framework::KZSprite>(), {7, 8}, {0, 0}, any, white, true, 240},
    };
    for (const Expect& e : table) {
        SCOPED_TRACE(e.name);
        Node* n = layout->getSubNode(e.name);
        // A null node ends the whole test here, so rows after the first missing one are not
        // checked; the trace above names the row that stopped it.
        ASSERT_NE(n, nullptr);
        EXPECT_TRUE(e.kind(n));
        EXPECT_EQ(n->getName(), e.name);
        // Positions get a tolerance because a value such as 10.45 has no exact float form and may
        // be rounded on the way. The anchors are 0 or 0.5, which floats hold exactly, and are
        // compared directly.
        EXPECT_NEAR(n->getPositionX(), e.position.x, 1e-4);
        EXPECT_NEAR(n->getPositionY(), e.position.y, 1e-4);
        EXPECT_EQ(n->getAnchorPoint(), e.anchor);
        // Only the width decides whether the size is checked, so a row that wants a check needs a
        // width of zero or more.
        if (e.size.width >= 0) {
            EXPECT_EQ(n->getContentSize(), e.size);
        }
        EXPECT_EQ(n->getColor(), e.color);
        EXPECT_EQ(n->isVisible(), e.visible);
        EXPECT_EQ(n->getLocalZOrder(), e.z);
        EXPECT_TRUE(n->isCascadeOpacityEnabled());
    }
    // Skipped: unknown kinds and editor-only records with their children; the missing map.
    for (const char* gone : {"editorOnly", "underEditorOnly", "unknown", "underUnknown", "map"}) {
        EXPECT_EQ(layout->getSubNode(gone), nullptr) << gone;
    }
    EXPECT_TRUE(log.contains("layouts/missing.tmx"));
    // The table in reading order, a node before its children; a duplicate name finds the first.
    EXPECT_STREQ(layout->getSubKeyByIndex(0), "panel");
    EXPECT_STREQ(layout->getSubKeyByIndex(1), "inner");
    // With the first `twin` at index i, this puts `lowerCase` at i + 2 and leaves exactly one
    // entry between them. That entry is the second `twin`: the next line finds it at x = 2, while
    // the lookup by name gave the one at x = 1.
    EXPECT_EQ(layout->getSubNodeIndexByKey("twin") + 1, layout->getSubNodeIndexByKey("lowerCase") - 1);
    EXPECT_EQ(layout->getSubNodeByIndex(layout->getSubNodeIndexByKey("twin") + 1)->getPositionX(), 2.0f);
    // Both ends of the index range are probed: -1 lies just before the first entry and the count
    // just after the last. Each has to give null.
    EXPECT_EQ(layout->getSubNodeByIndex(-1), nullptr);
    EXPECT_EQ(layout->getSubNodeByIndex(layout->getSubNodeCount()), nullptr);
    // The layout is the owner of the table and not an entry in it, so asking for its own key gives
    // null.
    EXPECT_EQ(layout->getSubKeyByNode(layout), nullptr);
    EXPECT_STREQ(layout->getSubKeyByNode(layout->getSubNode("image")), "image");
    // Nested layouts keep their own table.
    EXPECT_EQ(layout->getSubNode("nestedSprite"), nullptr);
    // The inner name becomes reachable by stepping through the nested layout first. Two layouts
    // can thus use the same names without clashing.
    ASSERT_NE(layout->getSubLayerJson("nested"), nullptr);
    EXPECT_NE(layout->getSubLayerJson("nested")->getSubNode("nestedSprite"), nullptr);
}

// Uses the typed getters, which find a node by name and hand it back as the requested class. The
// values checked are those that belong to one kind of node and have no place in the general table.
TEST_F(LayoutTreeTest, ReadsKindSpecificMembers) {
    KZLayerJson* layout = load(KZLayerJson::create("layouts/all_kinds.json"));
    ASSERT_NE(layout, nullptr);

    // Sprite: skews win over the rotation, near-equal skews are made equal, flips, blend, tags, user data.
    framework::KZSprite* sprite = layout->getSubSprite("sprite");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getRotationSkewX(), 0.0f);
    EXPECT_EQ(sprite->getRotationSkewY(), 0.0f);
    EXPECT_EQ(sprite->getScaleX(), 2.0f);
    EXPECT_EQ(sprite->getScaleY(), 0.5f);
    EXPECT_EQ(sprite->getOpacity(), 128);
    EXPECT_TRUE(sprite->isFlippedX());
    EXPECT_EQ(sprite->getBlendFunc(), (engine::BlendFunc{770, 1}));
    EXPECT_EQ(sprite->getAnimationActionTag(), 12);
    EXPECT_EQ(sprite->getUserString(), "hello");
    EXPECT_EQ(sprite->getSpriteFileName(), "button/menu.png");
    EXPECT_EQ(layout->getSubNode("skewed")->getRotationSkewY(), 10.0f);
    EXPECT_NEAR(layout->getSubNode("sheared")->getRotationSkewY(), 20.0f, 1e-4);
    EXPECT_EQ(layout->getSubNode("panel")->getTag(), 7);
    // The sprite's record carries an animation action tag of 12, checked above. It must stay apart
    // from the ordinary node tag, which remains -1.
    EXPECT_EQ(layout->getSubNode("sprite")->getTag(), -1);
    // The number is stored in the pointer value itself, so it is read back with a cast and must
    // not be dereferenced.
    EXPECT_EQ(reinterpret_cast<intptr_t>(layout->getSubNode("layoutOnly")->getUserData()), 13);

    // Layers: ignore-anchor off with a non-zero anchor, clipping, backgrounds in the protected node.
    framework::KZLayer* panel = layout->getSubLayer("panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(panel->isClipAreaEnabled());
    // The three background kinds sit under the same tag, 32020, in the protected node. The lookup
    // is therefore identical for each, and the cast is what tells a colour, a gradient and an
    // image apart.
    auto* colour = dynamic_cast<engine::LayerColor*>(panel->getProtectedNode()->getChildByTag(32020));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(colour->getOpacity(), 128);
    // The panel measures 200 x 100, so (100, 50) with a centred anchor puts the background in its
    // middle.
    EXPECT_EQ(colour->getPosition(), Vec2(100, 50));
    EXPECT_EQ(colour->getAnchorPoint(), Vec2(0.5f, 0.5f));
    auto* gradient =
        dynamic_cast<engine::LayerGradient*>(layout->getSubLayer("gradient")->getProtectedNode()->getChildByTag(32020));
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getEndColor(), Color3B(0, 0, 255));
    EXPECT_EQ(gradient->getVector(), Vec2(0, 1));
    EXPECT_TRUE(layout->getSubLayer("gradient")->isIgnoreAnchorPointForPosition());
    auto* nine = dynamic_cast<engine::Scale9Sprite*>(
        layout->getSubLayer("imagePanel")->getProtectedNode()->getChildByTag(32020));
    ASSERT_NE(nine, nullptr);
    EXPECT_TRUE(nine->isScale9Enabled());
    EXPECT_EQ(nine->getContentSize(), engine::Size(64, 64));

    // Image view: size and nine-slice insets.
    framework::KZSpriteImageView* image = layout->getSubImageView("image");
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->isScale9Enabled());
    EXPECT_EQ(image->getCapInsets(), engine::Rect(2, 3, 4, 5));

    // Buttons: a different pressed file turns the press effect off, the same keeps it; title; click target.
    framework::KZButton* button = layout->getSubButton("button");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->getClickEffect());
    EXPECT_EQ(button->getSelectedSpriteFileName(), "button/menu_opened.png");
    ASSERT_NE(button->getTitleControl(), nullptr);
    EXPECT_EQ(button->getTitleControl()->getString(), "Go");
    EXPECT_EQ(button->getTitleControl()->getColor(), Color3B(1, 2, 3));
    EXPECT_TRUE(button->isClickAble());
    EXPECT_TRUE(button->hasCustomizeTouchRect());
    framework::KZButton* same = layout->getSubButton("samePressed");
    ASSERT_NE(same, nullptr);
    EXPECT_TRUE(same->getClickEffect());
    EXPECT_FALSE(same->isEnabled());
    // `sprite` is in the table but is not a button. The typed getter answers null for the wrong
    // kind just as it would for an absent name.
    EXPECT_EQ(layout->getSubButton("sprite"), nullptr);

    // Labels: "CColor" is the text colour, the node stays white.
    engine::Label* label = layout->getSubLabel("label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Hello");
    EXPECT_EQ(label->getTextColor(), engine::Color4B(255, 0, 0, 255));
    EXPECT_EQ(label->getHorizontalAlignment(), engine::TextHAlignment::Center);
    EXPECT_EQ(label->getVerticalAlignment(), engine::TextVAlignment::Bottom);
    EXPECT_EQ(label->getTTFConfig().fontSize, 30.0f);
    EXPECT_TRUE(label->isOutlineEnabled());
    EXPECT_TRUE(label->isShadowEnabled());
    EXPECT_EQ(layout->getSubLabel("systemLabel")->getHorizontalAlignment(), engine::TextHAlignment::Right);
    EXPECT_EQ(layout->getSubLabel("systemLabel")->getVerticalAlignment(), engine::TextVAlignment::Top);
    EXPECT_EQ(layout->getSubLabel("systemLabel")->getSystemFontSize(), 14.0f);
    EXPECT_EQ(layout->getSubLabel("bmfont")->getString(), "123");

    // Scroll layers: items from the children, paging for page views, the list content moved to the top.
    framework::KZScrollLayer* h = layout->getSubScrollLayer("hscroll");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->getItemCount(), 3);
    EXPECT_FALSE(h->isPaging());
    EXPECT_TRUE(layout->getSubScrollLayer("pages")->isPaging());
    // The list is 300 high. Its first row ends at 250 and its third at 50, two steps of 100
    // downwards, so the first record is the topmost row.
    EXPECT_NEAR(layout->getSubNode("row0")->getPositionY(), 250.0f, 1e-4);
    EXPECT_NEAR(layout->getSubNode("row2")->getPositionY(), 50.0f, 1e-4);
    // Moving the rows has to update the saved position together with the node's own; otherwise the
    // two would disagree about where the row belongs.
    EXPECT_EQ(layout->getSubBase("row0")->getSavedPosition().y, layout->getSubNode("row0")->getPositionY());
    EXPECT_NE(layout->getSubParticle("particle"), nullptr);
    EXPECT_NE(layout->getSubSkeleton("spine"), nullptr);  // skeleton records build the skeleton node
    EXPECT_EQ(layout->getSubTMXTiledMap("map"), nullptr);
    engine::TMXTiledMap* tiles = layout->getSubTMXTiledMap("tiles");
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(tiles->getContentSize(), engine::Size(16, 16));
    EXPECT_EQ(tiles->getTileGIDAt("ground", 1, 0), 2u);
}

// Replaces the skeleton hooks with recorders, which shows what the loader takes from a skeleton
// record: the file pair, the skin, the animation name and the loop flag.
TEST_F(LayoutTreeTest, SkeletonRecordsGoThroughTheInstalledHooks) {
    struct Seen {
        std::string skeleton, atlas, skin, animation;
        // Starts as true so that the final check for false can only pass if the hook ran and
        // received false.
        bool loop = true;
    } seen;
    auto& hooks = KZLayerJson::skeletonHooks();
    hooks.create = [&](const std::string& s, const std::string& a) {
        seen.skeleton = s;
        seen.atlas = a;
        // An empty node is enough, because the other two hooks here ignore the node they are
        // handed.
        return Node::create();
    };
    hooks.setSkin = [&](Node*, const std::string& skin) { seen.skin = skin; };
    hooks.playAnimation = [&](Node*, const std::string& name, bool loop) {
        seen.animation = name;
        seen.loop = loop;
    };
    KZLayerJson* layout = load(KZLayerJson::create("layouts/all_kinds.json"));
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(seen.skeleton, "skeleton/hero.json");
    EXPECT_EQ(seen.atlas, "skeleton/hero.atlas");
    EXPECT_EQ(seen.skin, "red");
    EXPECT_EQ(seen.animation, "walk");
    EXPECT_FALSE(seen.loop);
}

TEST_F(LayoutTreeTest, EditsTheTable) {
    KZLayerJson* layout = load(KZLayerJson::create("layouts/all_kinds.json"));
    ASSERT_NE(layout, nullptr);
    // Taken before any edit; the later count checks are all relative to it.
    const int count = layout->getSubNodeCount();
    Node* extra = Node::create();
    layout->addSubNode("extra", extra);
    EXPECT_EQ(layout->getSubNode("extra"), extra);
    // Adding to the table only registers the name. The node gets no parent, so placing it in the
    // tree remains the caller's job.
    EXPECT_EQ(extra->getParent(), nullptr);
    Node* other = Node::create();
    layout->setSubNode("extra", other);
    EXPECT_EQ(layout->getSubNode("extra"), other);
    // `setSubNode` swapped the node under an existing name, so two calls have added one entry.
    EXPECT_EQ(layout->getSubNodeCount(), count + 1);

    // Replace keeps the place in the tree; with copyLook also position, scale, opacity and colour.
    Node* sprite = layout->getSubNode("sprite");
    // Read before the replacement, because the old sprite leaves the tree then and can no longer
    // be asked for its parent.
    Node* parent = sprite->getParent();
    framework::KZSprite* replacement = framework::KZSprite::create();
    layout->replaceSubNode("sprite", replacement, true);
    EXPECT_EQ(layout->getSubNode("sprite"), replacement);
    EXPECT_EQ(replacement->getParent(), parent);
    EXPECT_EQ(replacement->getName(), "sprite");
    EXPECT_EQ(replacement->getLocalZOrder(), 40);
    EXPECT_NEAR(replacement->getPositionX(), 10.45f, 1e-4);
    EXPECT_EQ(replacement->getColor(), Color3B(200, 100, 50));
    layout->replaceSubNode("absent", Node::create(), true);

    layout->removeSubNode("image", true);
    EXPECT_EQ(layout->getSubNode("image"), nullptr);
    // Plus one for `extra`, minus one for `image`. Replacing `sprite` leaves the count alone, and
    // the attempt on `absent` must not have added an entry.
    EXPECT_EQ(layout->getSubNodeCount(), count + 1 - 1);
    // A node destroyed behind the table's back reads as absent instead of dangling.
    layout->getSubNode("qmSprite")->removeFromParent();
    frames(1);
    EXPECT_EQ(layout->getSubNode("qmSprite"), nullptr);

    int clicks = 0;
    framework::KZBase* base = layout->setSubNodeOnClick(
        "inner", [&](Node*, framework::KZTouchEvent&) { ++clicks; }, -1, 0, true);
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->isClickAble());
    // `label` names an engine label, and the call gives null for it, so callers have to test the
    // result before using it.
    EXPECT_EQ(layout->setSubNodeOnClick("label", nullptr, 0, 0, true), nullptr);
}

TEST_F(LayoutTreeTest, ReinitialisingEmptiesTheTreeAndTable) {
    auto* layout = load(framework::KZLayerJson2x::create("layouts/all_kinds.json"));
    ASSERT_NE(layout, nullptr);
    ASSERT_TRUE(layout->initFromJsonFile("layouts/nested.json"));
    EXPECT_EQ(layout->getSubNode("sprite"), nullptr);
    EXPECT_NE(layout->getSubNode("nestedSprite"), nullptr);
    // One child means the second file's content took the place of the first's and was not added
    // beside it.
    EXPECT_EQ(layout->getChildrenCount(), 1u);
}

TEST_F(LayoutTreeTest, ExLabelsTakeTheirTextFromTheMessageTable) {
    auto& source = framework::KZLayerJsonEx::messageSource();
    // Only this one key exists in the table. `text` ignores its argument, so the choice of which
    // labels change rests on `exists` alone.
    source.exists = [](const std::string& key) { return key == "main:t_title"; };
    source.text = [](const std::string&) { return std::string("Titre"); };
    auto* layout = load(framework::KZLayerJsonEx::create("layouts/all_kinds.json"));
    // The source is static and would outlive the test. It is cleared before the assertion below,
    // which may return early, and after the load, which needed it.
    source = {};
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->getSubLabel("label")->getString(), "Titre");
    // This label has no matching message, so it keeps the text from the layout.
    EXPECT_EQ(layout->getSubLabel("systemLabel")->getString(), "Sys");
}

}  // namespace
