#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../touch/FrameworkTestSupport.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "framework/nodes/KZButton.h"
#include "framework/nodes/KZLayer.h"
#include "framework/nodes/KZLayerEx.h"
#include "framework/nodes/KZSprite.h"
#include "framework/nodes/KZSpriteImageView.h"
#include "framework/shaders/KZSpriteShaderGray.h"
#include "framework/utils/KZUtils.h"
#include "support/TestSupport.h"

namespace {

using engine::Color4B;
using engine::Image;
using engine::LayerColor;
using engine::Node;
using engine::Rect;
using engine::RefPtr;
using engine::Vec2;
using framework::KZButton;
using framework::KZLayer;
using framework::KZSprite;
using framework::KZSpriteImageView;
using framework::KZTouchEvent;
using frameworktest::pixel;

int countOpaque(const Image& image) {
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y) {
        for (int x = 0; x < image.getWidth(); ++x) {
            n += pixel(image, x, y).a > 128 ? 1 : 0;
        }
    }
    return n;
}

/// Real image files in a folder of their own, first in the search paths.
class FrameworkNodesTest : public frameworktest::DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        engine::FileUtils::getInstance()->addSearchPath(dir.path(), true);
        frameworktest::writeSolidPng(dir.file("btn.png"), 40, 20, Color4B(255, 0, 0, 255));
        frameworktest::writeSolidPng(dir.file("btn_s.png"), 40, 20, Color4B(0, 255, 0, 255));
        frameworktest::writeSolidPng(dir.file("btn_d.png"), 40, 20, Color4B(90, 90, 90, 255));
        frameworktest::writeSolidPng(dir.file("other.png"), 30, 30, Color4B(0, 0, 255, 255));
        frameworktest::writeSolidPng(dir.file("panel.png"), 12, 12, Color4B(255, 255, 0, 255));
    }
    void TearDown() override {
        engine::TextureCache::getInstance()->removeAllTextures();
        engine::FileUtils::getInstance()->setSearchPaths({testsupport::resourcesDir()});
        DrawTest::TearDown();
    }
    /// Runs frames until the texture cache's background loads have answered (they decode in real time).
    void settleLoads() {
        for (int i = 0; i < 2000 && engine::TextureCache::getInstance()->pendingAsyncLoads() > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            frames(1);
        }
    }
    static LayerColor* fill(Color4B color, float w = 32, float h = 32) { return LayerColor::create(color, w, h); }

    testsupport::TempDir dir;
};

// Nested clipped layers draw only in the intersection of their boxes; disjoint boxes draw nothing; a clip in the
// parent's space stays put while the layer moves.
TEST_F(FrameworkNodesTest, ClippedLayersIntersectTheirBoxes) {
    struct Case {
        Rect outer, inner;
        int pixels;
    };
    const Case cases[] = {
        {Rect(4, 4, 20, 20), Rect(14, 14, 20, 20), 10 * 10},
        {Rect(0, 0, 10, 10), Rect(20, 20, 5, 5), 0},
        {Rect(0, 0, 32, 32), Rect(8, 0, 4, 32), 4 * 32},
    };
    for (const Case& c : cases) {
        RefPtr<KZLayer> outer = KZLayer::create();
        outer->setClipArea(c.outer, false);
        KZLayer* inner = KZLayer::create();
        inner->setClipArea(c.inner, false);
        inner->addChild(fill(Color4B::RED));
        outer->addChild(inner);
        EXPECT_EQ(countOpaque(draw(*outer, 32, 32)), c.pixels);
    }

    RefPtr<Node> root = Node::create();
    KZLayer* clip = KZLayer::create();
    clip->setContentSize({32, 32});
    clip->setPosition(4, 4);
    clip->setClipArea(Rect(4, 4, 16, 16), true);  // parent space: (4, 4) to (20, 20) whatever the position
    KZLayer* nested = KZLayer::create();
    nested->setClipArea(Rect(8, 8, 16, 16), false);
    nested->addChild(fill(Color4B::GREEN));
    clip->addChild(fill(Color4B(0, 0, 255, 255)));
    clip->addChild(nested);
    root->addChild(clip);
    LayerColor* after = fill(Color4B(255, 255, 0, 255), 6, 6);
    after->setPosition(24, 24);
    root->addChild(after);
    Image image = draw(*root, 32, 32);
    EXPECT_EQ(pixel(image, 5, 32 - 5), Color4B(0, 0, 255, 255));
    EXPECT_EQ(pixel(image, 14, 32 - 14), Color4B::GREEN);
    EXPECT_EQ(pixel(image, 21, 32 - 21).a, 0);
    EXPECT_EQ(pixel(image, 27, 32 - 27), Color4B(255, 255, 0, 255));
    EXPECT_TRUE(frameworktest::matchesGolden(image, __FILE__, "kzlayer_clip_nested"));

    // The content moves, the window does not: the nested clip (in its own space) moves along, to -2..14.
    clip->setPosition(-10, -10);
    image = draw(*root, 32, 32);
    EXPECT_EQ(pixel(image, 5, 32 - 5), Color4B::GREEN);
    EXPECT_EQ(pixel(image, 16, 32 - 16), Color4B(0, 0, 255, 255));
    EXPECT_EQ(pixel(image, 2, 32 - 2).a, 0);
    EXPECT_EQ(pixel(image, 21, 32 - 21).a, 0);
}

// While a screen is captured off-screen the clip box comes from the last on-screen frame, moved by the offset.
TEST_F(FrameworkNodesTest, CaptureUsesTheLastOnScreenClipBoxMovedByTheOffset) {
    RefPtr<KZLayer> layer = KZLayer::create();
    layer->setClipArea(Rect(4, 4, 8, 8), false);
    layer->addChild(fill(Color4B::RED));
    draw(*layer, 32, 32);
    EXPECT_EQ(layer->getLastClipBox(), (engine::PixelBox{4, 4, 8, 8}));
    layer->setClipArea(Rect(0, 0, 2, 2), false);  // not used while capturing
    framework::KZUtils::s_isCaptureScreen = true;
    framework::KZUtils::s_isCaptureScreenOffset = Vec2(10, 0);
    Image image = draw(*layer, 32, 32);
    framework::KZUtils::s_isCaptureScreen = false;
    framework::KZUtils::s_isCaptureScreenOffset = Vec2();
    EXPECT_EQ(countOpaque(image), 64);
    EXPECT_EQ(pixel(image, 15, 32 - 5).a, 255);
    EXPECT_EQ(pixel(image, 5, 32 - 5).a, 0);
}

// The protected node draws between the negative-z children and the others, and takes the owner's opacity.
TEST_F(FrameworkNodesTest, ProtectedNodeDrawsBetweenTheChildren) {
    RefPtr<KZLayer> layer = KZLayer::create();
    layer->setContentSize({32, 32});
    layer->addChild(fill(Color4B::RED), -1);
    layer->getProtectedNode()->addChild(fill(Color4B::GREEN, 32, 16));
    layer->addChild(fill(Color4B(0, 0, 255, 255), 16, 32), 1);
    Image image = draw(*layer, 32, 32);
    EXPECT_EQ(pixel(image, 24, 31), Color4B::GREEN);          // protected over the negative child
    EXPECT_EQ(pixel(image, 24, 4), Color4B::RED);             // only the negative child
    EXPECT_EQ(pixel(image, 4, 31), Color4B(0, 0, 255, 255));  // the positive child over both
    layer->setOpacity(0);
    EXPECT_EQ(countOpaque(draw(*layer, 32, 32)), 0);
}

// A layer without framework children hits on its own size; with some, on their union.
TEST_F(FrameworkNodesTest, LayerHitAreaIsItsFrameworkChildren) {
    KZLayer* layer = KZLayer::create();
    layer->setContentSize({50, 50});
    layer->setPosition(100, 100);
    scene->addChild(layer);
    auto hits = [&](float x, float y) {
        RefPtr<engine::Touch> t = engine::makeRef<engine::Touch>();
        t->setTouchInfo(0, Vec2(x, y), Vec2(x, y));
        return layer->containsTouchLocation(t.get());
    };
    EXPECT_TRUE(hits(140, 140));
    EXPECT_FALSE(hits(170, 140));
    KZSprite* a = KZSprite::create("btn.png");  // 40 x 20 around (100, 10)
    a->setPosition(100, 10);
    layer->addChild(a);
    layer->addChild(LayerColor::create(Color4B::RED, 300, 300));  // not a framework node: ignored
    EXPECT_TRUE(hits(215, 110));
    EXPECT_FALSE(hits(140, 140));
    EXPECT_EQ(layer->getContentScaleSize(), engine::Size(40, 20));
}

// A missing image shows the placeholder and says which file; lazy sprites load at once or in the background and
// go back to the placeholder when unloaded.
TEST_F(FrameworkNodesTest, SpritesLoadLazilyAndFallBackToThePlaceholder) {
    {
        testsupport::LogCapture logs;
        KZSprite* missing = KZSprite::create("no/such.png");
        ASSERT_NE(missing, nullptr);
        EXPECT_EQ(missing->getContentSize(), engine::Size(4, 4));  // base/none.png
        EXPECT_TRUE(logs.contains("no/such.png"));
    }
    struct Case {
        bool async;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        KZSprite* lazy = KZSprite::spriteWithoutLoad("btn.png");
        scene->addChild(lazy);
        EXPECT_FALSE(lazy->isSpriteLoaded());
        EXPECT_EQ(lazy->getContentSize(), engine::Size(4, 4));
        lazy->setAnchorPoint(Vec2(0, 1));
        lazy->setOpacity(100);
        lazy->loadSpriteTexture(c.async);
        EXPECT_TRUE(lazy->isSpriteLoaded());
        settleLoads();
        EXPECT_EQ(lazy->getContentSize(), engine::Size(40, 20)) << c.async;
        EXPECT_EQ(lazy->getAnchorPoint(), Vec2(0, 1));
        EXPECT_EQ(lazy->getOpacity(), 100);
        lazy->unloadSpriteTexture();
        EXPECT_FALSE(lazy->isSpriteLoaded());
        EXPECT_EQ(lazy->getContentSize(), engine::Size(4, 4));
        EXPECT_EQ(lazy->getAnchorPoint(), Vec2(0, 1));
    }
    // A background load that fails keeps the placeholder; the sprite lives on.
    KZSprite* broken = KZSprite::spriteWithoutLoad("gone.png");
    scene->addChild(broken);
    testsupport::LogCapture logs;
    broken->loadSpriteTexture(true);
    settleLoads();
    EXPECT_EQ(broken->getContentSize(), engine::Size(4, 4));
    EXPECT_TRUE(logs.contains("gone.png"));
}

// Press and disabled looks: a suffix goes in before the extension and comes out again; "|" swaps whole files.
TEST_F(FrameworkNodesTest, PressAndDisabledLooksSwapFiles) {
    KZSprite* button = KZSprite::create("btn.png");
    button->setPosition(200, 200);
    scene->addChild(button);
    button->setOnClick([](Node*, KZTouchEvent&) {});
    button->setSelectedSpriteSuffix("_s", "", false);
    press(200, 200);
    EXPECT_EQ(button->getSpriteFileName(), "btn_s.png");
    release(200, 200);
    EXPECT_EQ(button->getSpriteFileName(), "btn.png");

    button->setSelectedFileName("other.png");
    button->setNormalFileName("btn.png");
    press(200, 200);
    EXPECT_EQ(button->getSpriteFileName(), "other.png");
    EXPECT_EQ(button->getContentSize(), engine::Size(30, 30));
    release(200, 200);
    EXPECT_EQ(button->getSpriteFileName(), "btn.png");

    button->setDisabledSpriteSuffix("_d", "");
    button->setEnabled(false);
    EXPECT_EQ(button->getSpriteFileName(), "btn_d.png");
    button->setEnabled(true);
    EXPECT_EQ(button->getSpriteFileName(), "btn.png");
}

// A bounce button reports one click for two taps within 0.6 s; a press button squashes while the finger is on
// it, bounces back when the finger leaves, squashes again when it returns, and never moves.
TEST_F(FrameworkNodesTest, ButtonsAnimateTheirPresses) {
    std::vector<std::string> sounds;
    KZButton::s_playEffect = [&](const std::string& name) { sounds.push_back(name); };
    KZButton* bounce = KZButton::create("btn.png");
    bounce->setPosition(200, 200);
    bounce->setClickAniType(1);
    bounce->setClickSoundName("Common:button");
    int clicks = 0;
    bounce->setOnClick([&](Node*, KZTouchEvent&) { ++clicks; });
    scene->addChild(bounce);
    frames(1);
    tap(200, 200);
    wait(0.2f);
    tap(200, 200);
    EXPECT_EQ(clicks, 1);
    wait(0.7f);
    tap(200, 200);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(sounds, (std::vector<std::string>{"Common:button", "Common:button"}));
    KZButton::s_playEffect = {};

    KZButton* squash = KZButton::create("btn.png");
    squash->setPosition(400, 200);
    squash->setClickAniType(2);
    scene->addChild(squash);
    frames(1);  // the entering transition finishes: scale saved, press squash armed
    EXPECT_TRUE(squash->isMoveAble());
    press(400, 200);
    wait(0.15f);
    EXPECT_TRUE(squash->isPressedIn());
    EXPECT_NEAR(squash->getScaleX(), 1.1f, 1e-3);
    EXPECT_NEAR(squash->getScaleY(), 0.8f, 1e-3);
    move(480, 200);  // out
    EXPECT_FALSE(squash->isPressedIn());
    wait(0.7f);
    EXPECT_NEAR(squash->getScaleX(), 1.0f, 1e-3);
    move(402, 201);  // back in
    EXPECT_TRUE(squash->isPressedIn());
    wait(0.15f);
    EXPECT_NEAR(squash->getScaleY(), 0.8f, 1e-3);
    release(402, 201);
    wait(0.7f);
    EXPECT_NEAR(squash->getScaleX(), 1.0f, 1e-3);
    EXPECT_EQ(squash->getPosition(), Vec2(400, 200));
}

TEST_F(FrameworkNodesTest, ButtonTitleSitsInTheMiddleAndShowsOnlyWithText) {
    KZButton* button = KZButton::create("btn.png");
    button->setTitle(nullptr);
    engine::Label* title = button->getTitleControl();
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->isVisible());
    EXPECT_EQ(title->getPosition(), Vec2(20, 10));
    button->setTitle("Play");
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->getString(), "Play");
    button->setTitle("Other", "fonts/DejaVuSans.ttf", 20, engine::Color3B::RED);  // a title exists: nothing
    EXPECT_EQ(button->getTitleControl(), title);
    EXPECT_EQ(title->getString(), "Play");
    button->setTitleFont("fonts/DejaVuSans.ttf");
    button->setTitleFontSize(18.7f);
    EXPECT_FLOAT_EQ(title->getTTFConfig().fontSize, 18.0f);
    button->setTitleColor(engine::Color3B::RED);
    EXPECT_EQ(title->getColor(), engine::Color3B::RED);
    // The button keeps the first size it is given (a layout's): later ones do not change it.
    button->setContentSize({60, 30});
    button->setContentSize({200, 200});
    EXPECT_EQ(button->getContentSize(), engine::Size(60, 30));
}

TEST_F(FrameworkNodesTest, ImageViewsStretchOrSliceAndCanKeepTheirSize) {
    KZSpriteImageView* view = KZSpriteImageView::create("panel.png");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getContentSize(), engine::Size(12, 12));
    view->setContentSize({48, 24});
    EXPECT_FLOAT_EQ(view->getInnerSprite()->getScaleX(), 4.0f);  // stretched
    EXPECT_FLOAT_EQ(view->getInnerSprite()->getScaleY(), 2.0f);
    view->setCapInsets(Rect(4, 4, 4, 4));
    view->setScale9Enabled(true);
    EXPECT_FLOAT_EQ(view->getInnerSprite()->getScaleX(), 1.0f);
    EXPECT_EQ(view->getInnerSprite()->getContentSize(), engine::Size(48, 24));

    KZSpriteImageView* kept = KZSpriteImageView::create();
    kept->keepContentSize(true);
    kept->setContentSize({50, 50});
    kept->setContentSize({80, 80});
    EXPECT_EQ(kept->getContentSize(), engine::Size(50, 50));

    // Drawn: the inner sprite shows the picture over the view's size, greyed on request.
    RefPtr<Node> root = Node::create();
    view->setAnchorPoint(Vec2(0, 0));
    root->addChild(view);
    Image image = draw(*root, 48, 24);
    EXPECT_EQ(pixel(image, 40, 20), Color4B(255, 255, 0, 255));
    view->setGrayEnabled(true);
    image = draw(*root, 48, 24);
    const Color4B grey = pixel(image, 40, 20);
    EXPECT_NEAR(grey.r, 0.299 * 255 + 0.587 * 255, 2);
    EXPECT_EQ(grey.r, grey.b);
}

TEST_F(FrameworkNodesTest, LayerExReportsChangesAndTakesOverALayer) {
    KZLayer* old = KZLayer::create();
    old->setContentSize({100, 100});
    old->setPosition(50, 60);
    old->setName("screen");
    scene->addChild(old, 3);
    Node* child = LayerColor::create(Color4B::RED, 10, 10);
    child->setPosition(5, 5);
    old->addChild(child);
    framework::KZLayerEx* ex = framework::KZLayerEx::replaceAniEx(old, false);
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(ex->getParent(), scene.get());
    EXPECT_EQ(ex->getLocalZOrder(), 3);
    EXPECT_EQ(ex->getName(), "screen");
    EXPECT_EQ(child->getParent(), ex);
    EXPECT_EQ(child->convertToWorldSpace(Vec2()), Vec2(55, 65));
    int moved = 0, scaled = 0;
    ex->setOnPositionChanged([&](framework::KZLayerEx*) { ++moved; });
    ex->setOnScaleChanged([&](framework::KZLayerEx*) { ++scaled; });
    ex->setPosition(1, 2);
    ex->setPosition(Vec2(3, 4));
    ex->setScale(2.0f);
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(scaled, 1);
}

}  // namespace
