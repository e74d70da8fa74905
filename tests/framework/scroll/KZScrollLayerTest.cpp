#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "../touch/FrameworkTestSupport.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "framework/nodes/KZSprite.h"
#include "framework/scroll/KZScrollLayer.h"
#include "framework/utils/KZUtils.h"
#include "support/TestSupport.h"

namespace {

using engine::Node;
using engine::Rect;
using engine::Vec2;
using framework::KZHScrollLayer;
using framework::KZScrollItem;
using framework::KZScrollItems;
using framework::KZScrollLayer;
using framework::KZSprite;
using framework::KZTouchEvent;
using framework::KZVScrollLayer;

/// A white sprite of w x h points (no texture needed).
KZSprite* block(float w, float h) {
    KZSprite* s = KZSprite::create();
    s->setTextureRect(Rect(0, 0, w, h));
    return s;
}

KZScrollItems blocks(int count, float w, float h, float y = 200) {
    KZScrollItems items;
    for (int i = 0; i < count; ++i) {
        KZSprite* s = block(w, h);
        s->setPositionY(y);
        items.emplace_back(KZScrollItem::create(s, w, h));
    }
    return items;
}

/// A horizontal list in the window (0, 100, 500, 200) of the scene: 10 items 100 wide unless told otherwise.
class KZScrollLayerTest : public frameworktest::TouchTest {
protected:
    KZHScrollLayer* addList(int count = 10, float width = 100, float space = 0) {
        KZHScrollLayer* list = KZHScrollLayer::create();
        const Rect window(0, 100, 500, 200);
        list->initWithItems(blocks(count, width, 200), window, nullptr, false, 255, engine::Color3B::WHITE, true, false,
                            true, space);
        list->setOnScrollStoped([this](KZScrollLayer*) { ++stops; });
        scene->addChild(list);
        return list;
    }
    int stops = 0;
};

TEST_F(KZScrollLayerTest, LaysItemsOutAlongTheAxisAndCountsPages) {
    KZHScrollLayer* list = addList(10, 103);
    EXPECT_FLOAT_EQ(list->getContentWidth(), 1030);
    EXPECT_FLOAT_EQ(list->getPageCount(), 3);  // 2.06: more than 0.05 over
    for (int i : {0, 4, 9}) {
        EXPECT_FLOAT_EQ(list->getItem(i)->getContentNode()->getPositionX(), 51.5f + 103.0f * static_cast<float>(i));
        EXPECT_EQ(list->getItem(i)->getContentNode()->getTag(), i);
    }
    EXPECT_FLOAT_EQ(list->getMinPosition(), -530);
    EXPECT_FLOAT_EQ(list->getMaxPosition(), 0);
    EXPECT_FLOAT_EQ(addList(10, 102)->getPageCount(), 2);  // 2.04

    // With a gap the items hang from their left edge.
    KZHScrollLayer* spaced = addList(3, 100, 20);
    EXPECT_FLOAT_EQ(spaced->getItem(1)->getContentNode()->getPositionX(), 120);
    EXPECT_FLOAT_EQ(spaced->getItem(1)->getContentNode()->getAnchorPoint().x, 0);
    EXPECT_FLOAT_EQ(spaced->getContentWidth(), 360);

    // A vertical list hangs from the top of its window, downwards.
    KZVScrollLayer* column = KZVScrollLayer::create();
    column->initWithItems(blocks(5, 300, 150, 0), Rect(0, 100, 300, 400), nullptr, false, 255, engine::Color3B::WHITE,
                          false, false, false);
    EXPECT_FLOAT_EQ(column->getItem(0)->getContentNode()->getPositionY(), 500 - 75);
    EXPECT_FLOAT_EQ(column->getItem(2)->getContentNode()->getPositionY(), 500 - 375);
    EXPECT_FLOAT_EQ(column->getMaxPosition(), 750 - 400);
    EXPECT_FLOAT_EQ(column->getPageCount(), 2);  // 1.875
}

// A release within 300 ms flings by (200 div ms) times the travel: 100 ms doubles it, 250 ms adds nothing; a fling
// past an end overshoots by 50 and settles on the end; a drag past the start settles back in 0.2 s.
TEST_F(KZScrollLayerTest, ReleaseFlingsSettlesAndBounces) {
    struct Case {
        const char* what;
        float travel, seconds;
        float afterDrag, settled;
        bool overshoots;
    };
    const Case cases[] = {
        {"flick", -80, 0.1f, -80, -240, false},
        {"slow drag", -80, 0.25f, -80, -80, false},
        {"fling at 2000 points/s past the end", -200, 0.1f, -200, -500, true},
        {"dragged past the start", 60, 0.25f, 60, 0, false},
    };
    for (const Case& c : cases) {
        KZHScrollLayer* list = addList();
        stops = 0;
        drag({400, 200}, {400 + c.travel, 200}, c.seconds);
        if (c.travel < 0) {
            EXPECT_NEAR(list->getPositionX(), c.afterDrag, 1e-3) << c.what;
        }
        float lowest = list->getPositionX();
        for (int i = 0; i < 40; ++i) {
            frames(1);
            lowest = std::min(lowest, list->getPositionX());
        }
        EXPECT_NEAR(list->getPositionX(), c.settled, 1e-3) << c.what;
        EXPECT_EQ(stops, 1) << c.what;
        if (c.overshoots) {
            EXPECT_LT(lowest, c.settled - 45) << c.what;
        }
        EXPECT_FLOAT_EQ(list->getPositionY(), 0) << c.what;
        list->removeFromParent();
    }
}

// A vertical list flings upwards to show later items and settles on its top end.
TEST_F(KZScrollLayerTest, VerticalListFlingsUpAndSettles) {
    KZVScrollLayer* column = KZVScrollLayer::create();
    column->initWithItems(blocks(10, 300, 100, 0), Rect(0, 100, 300, 400), nullptr, false, 255, engine::Color3B::WHITE,
                          false, false, true);
    column->setOnScrollStoped([this](KZScrollLayer*) { ++stops; });
    scene->addChild(column);
    EXPECT_EQ(stops, 1);  // entering shows the first page, at once
    stops = 0;
    drag({150, 200}, {150, 280}, 0.1f);
    EXPECT_NEAR(column->getPositionY(), 80, 1e-3);
    wait(0.4f);
    EXPECT_NEAR(column->getPositionY(), 240, 1e-3);
    drag({150, 200}, {150, 600}, 0.1f);  // far past the end: overshoot, then the end
    wait(0.5f);
    EXPECT_NEAR(column->getPositionY(), column->getMaxPosition(), 1e-3);
    EXPECT_FLOAT_EQ(column->getMaxPosition(), 600);
    EXPECT_EQ(stops, 2);
}

// Beyond an end the content follows the finger by step x 50 / (distance beyond + 50).
TEST_F(KZScrollLayerTest, RubberBandStiffensBeyondTheEnds) {
    KZHScrollLayer* list = addList();
    list->setPositionX(60);
    press(300, 200);
    move(310, 200);
    EXPECT_NEAR(list->getPositionX(), 60 + 10 * 50.0 / 110.0, 1e-3);
    move(320, 200);
    const float h = 60 + 10 * 50.0f / 110.0f;
    EXPECT_NEAR(list->getPositionX(), h + 10 * 50.0 / (h + 50.0), 1e-3);
    release(320, 200);
    wait(0.25f);
    EXPECT_FLOAT_EQ(list->getPositionX(), 0);

    // Hard limits instead: the drag stops at the bound.
    list->setLimitScroll(true, 0, 0);
    drag({300, 200}, {400, 200}, 0.25f);
    EXPECT_FLOAT_EQ(list->getPositionX(), 0);
}

TEST_F(KZScrollLayerTest, PagingSnapsToWholePagesAndReportsChanges) {
    KZHScrollLayer* list = addList(15);
    list->setPaging(true);
    std::vector<std::pair<int, int>> changes;
    list->setOnPageChange([&](Node*, int now, int before) { changes.emplace_back(now, before); });
    struct Step {
        float travel;
        int page;
    };
    const Step steps[] = {{-150, 1}, {-150, 2}, {-150, 2}, {50, 2}, {150, 1}};
    for (const Step& s : steps) {
        drag({300, 200}, {300 + s.travel, 200}, 0.25f);
        wait(0.35f);
        EXPECT_FLOAT_EQ(list->getCurrentPage(), static_cast<float>(s.page)) << s.travel;
        EXPECT_FLOAT_EQ(list->getPositionX(), -500.0f * static_cast<float>(s.page)) << s.travel;
    }
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}, {1, 2}}));

    // Out of range: clamped while page animation is on, wrapped round while it is off.
    struct Jump {
        bool animation;
        int asked, shown;
    };
    for (const Jump& j : {Jump{true, -1, 0}, Jump{true, 9, 2}, Jump{false, -1, 2}, Jump{false, 3, 0}}) {
        list->setIsPageScrollAni(j.animation);
        list->showPage(j.asked, true, false);
        EXPECT_FLOAT_EQ(list->getCurrentPage(), static_cast<float>(j.shown)) << j.asked;
    }
}

// An item click needs the touch inside the window: the part of an item scrolled out of it does not click.
TEST_F(KZScrollLayerTest, ItemsClickOnlyInsideTheWindow) {
    KZHScrollLayer* list = addList();
    std::vector<int> clicked;
    list->setOnItemClick([&](Node* n, KZTouchEvent&) { clicked.push_back(n->getTag()); });
    tap(50, 200);
    tap(450, 200);
    tap(550, 200);  // item 5, outside the window
    EXPECT_EQ(clicked, (std::vector<int>{0, 4}));
    clicked.clear();

    // A drag is not a click, and the list moves under the finger.
    drag({450, 200}, {350, 200}, 0.25f);
    EXPECT_TRUE(clicked.empty());
    EXPECT_FLOAT_EQ(list->getPositionX(), -100);
    tap(450, 200);
    EXPECT_EQ(clicked, std::vector<int>{5});
}

TEST_F(KZScrollLayerTest, ItemsInsertedAndRemovedSlideIntoPlace) {
    KZHScrollLayer* list = addList(5);
    int done = 0;
    Node* third = list->getItem(3)->getContentNode();
    list->removeItem(2, 0.2f, true, [&](KZScrollLayer*) { ++done; });
    EXPECT_EQ(list->getItemCount(), 4);
    EXPECT_EQ(third->getTag(), 2);
    wait(0.1f);
    EXPECT_GT(third->getPositionX(), 250);
    EXPECT_EQ(done, 0);
    wait(0.15f);
    EXPECT_FLOAT_EQ(third->getPositionX(), 250);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(list->getContentWidth(), 400);

    // The last item: nothing moves, the refresh still comes after the duration.
    Node* last = list->getItem(3)->getContentNode();
    list->removeItem(last, 0.2f, true, [&](KZScrollLayer*) { ++done; });
    wait(0.25f);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(list->getItemCount(), 3);
    list->removeItem(7, 0.2f, true, {});  // not in the list: nothing
    list->removeItem(static_cast<KZScrollItem*>(nullptr), 0.2f, true, {});
    EXPECT_EQ(list->getItemCount(), 3);

    KZSprite* fresh = block(100, 200);
    fresh->setPositionY(200);
    const float at = list->insertItem(1, KZScrollItem::create(fresh, 100, 200), 0.2f, [&](KZScrollLayer*) { ++done; });
    EXPECT_FLOAT_EQ(at, 150);
    EXPECT_EQ(list->getItem(2)->getContentNode()->getTag(), 2);
    wait(0.25f);
    EXPECT_EQ(fresh->getParent(), list);
    EXPECT_FLOAT_EQ(fresh->getPositionX(), 150);
    EXPECT_FLOAT_EQ(list->getItem(2)->getContentNode()->getPositionX(), 250);
    EXPECT_EQ(done, 3);
    EXPECT_FLOAT_EQ(list->getContentWidth(), 400);
}

// Lazily loaded items show the placeholder until their page, or a neighbour, is shown; items further away hide.
using KZScrollLayerDrawTest = frameworktest::DrawTest;

TEST_F(KZScrollLayerDrawTest, LazyLoadingLoadsAroundTheShownPage) {
    testsupport::TempDir dir;
    engine::FileUtils::getInstance()->addSearchPath(dir.path(), true);
    frameworktest::writeSolidPng(dir.file("tile.png"), 100, 200, engine::Color4B(200, 40, 40, 255));
    KZScrollItems items;
    for (int i = 0; i < 30; ++i) {
        KZSprite* s = KZSprite::spriteWithoutLoad("tile.png");
        s->setPositionY(200);
        items.emplace_back(KZScrollItem::create(s, 100, 200));
    }
    KZHScrollLayer* list = KZHScrollLayer::create();
    list->initWithItems(items, Rect(0, 100, 500, 200), nullptr, true, 255, engine::Color3B::WHITE, false, false, true);
    scene->addChild(list);  // entering shows the first page once, loading in the background
    auto settle = [this] {
        // The decoding runs on the cache's worker, in real time.
        for (int i = 0; i < 2000 && engine::TextureCache::getInstance()->pendingAsyncLoads() > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            frames(1);
        }
    };
    settle();
    auto loaded = [&](int i) { return static_cast<KZSprite*>(list->getItem(i)->getContentNode())->isSpriteLoaded(); };
    EXPECT_TRUE(loaded(0) && loaded(9));
    EXPECT_FALSE(loaded(10));
    EXPECT_FALSE(list->getItem(10)->getContentNode()->isVisible());
    EXPECT_EQ(list->getItem(0)->getContentNode()->getContentSize(), engine::Size(100, 200));

    list->showPage(3, true, false);
    settle();
    EXPECT_TRUE(loaded(10) && loaded(24));
    EXPECT_FALSE(loaded(25));
    EXPECT_FALSE(list->getItem(5)->getContentNode()->isVisible());  // loaded before, hidden now
    EXPECT_TRUE(list->getItem(12)->getContentNode()->isVisible());
    // Hidden items leave the dispatcher alone until they show again.
    list->getItem(12)->getContentBase()->setClickAble(true);
    EXPECT_TRUE(list->getItem(12)->getContentBase()->hasTouchEventListener());
    list->getItem(5)->getContentBase()->setClickAble(true);
    list->getItem(24)->getContentBase()->setClickAble(true);
    EXPECT_TRUE(list->getItem(24)->getContentBase()->hasTouchEventListener());
    list->showPage(1, false, false);
    EXPECT_TRUE(list->getItem(5)->getContentBase()->hasTouchEventListener());
    EXPECT_FALSE(list->getItem(24)->getContentBase()->hasTouchEventListener());
    engine::FileUtils::getInstance()->setSearchPaths({testsupport::resourcesDir()});
}

// Items wholly outside what can show along the axis are not drawn: outside the clip of a clipped list (in whatever
// space its parent is), off the screen for a list that does not clip, except in a capture, which may frame any part
// of the world. An item within half its length of the edge is still drawn, for children that stick out of it.
TEST_F(KZScrollLayerDrawTest, ItemsThatCannotShowAreNotDrawn) {
    const Rect visible = engine::Director::getInstance()->getVisibleRect();
    Node* root = Node::create();
    Node* holder = Node::create();
    holder->setPosition(200, 300);
    root->addChild(holder);
    KZHScrollLayer* row = KZHScrollLayer::create();
    row->initWithItems(blocks(30, 100, 100, 50), Rect(0, 0, 500, 100), nullptr, false, 255, engine::Color3B::WHITE,
                       false, false, true);
    holder->addChild(row);
    auto quads = [&] {
        draw(*root, static_cast<int>(visible.size.width), static_cast<int>(visible.size.height));
        return renderer().getStats().quads;
    };
    EXPECT_EQ(quads(), 6);  // 0 to 4 in the clip, 5 half an item off it
    row->setPositionX(-1050);
    EXPECT_EQ(quads(), 8);  // 10 to 15 in it, 9 and 16 half an item off

    row->removeFromParent();
    KZVScrollLayer* column = KZVScrollLayer::create();
    column->initWithItems(blocks(40, 100, 100, 0), Rect(visible.origin.x, visible.origin.y, 100, visible.size.height),
                          nullptr, false, 255, engine::Color3B::WHITE, false, false, false);
    root->addChild(column);
    const int screenful = static_cast<int>(std::ceil(visible.size.height / 100));
    EXPECT_GE(quads(), screenful);
    EXPECT_LE(quads(), screenful + 1);
    column->setPositionY(1000);
    EXPECT_GE(quads(), screenful);
    EXPECT_LE(quads(), screenful + 2);
    framework::KZUtils::s_isCaptureScreen = true;
    EXPECT_EQ(quads(), 40);
    framework::KZUtils::s_isCaptureScreen = false;
}

// Nothing to scroll, a negative or broken window, NaN touches: nothing moves to a broken place and nothing fails.
TEST_F(KZScrollLayerTest, BadInputDoesNothingHarmful) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        int items;
        Rect window;
    };
    const Case cases[] = {
        {"no items", 0, Rect(0, 100, 500, 200)},      {"negative size", 10, Rect(0, 100, -500, -200)},
        {"zero size", 10, Rect(0, 100, 0, 0)},        {"almost no size", 10, Rect(0, 100, 1e-30f, 1e-30f)},
        {"NaN window", 10, Rect(nan, 100, nan, 200)},
    };
    for (const Case& c : cases) {
        KZHScrollLayer* list = KZHScrollLayer::create();
        list->initWithItems(blocks(c.items, 100, 200), c.window, nullptr, true, 255, engine::Color3B::WHITE, true,
                            false, true);
        scene->addChild(list);
        drag({300, 200}, {200, 200}, 0.1f);
        drag({300, 200}, {nan, nan}, 0.1f);
        list->showPage(2, true, true);
        list->showNextPage();
        list->showLast(true, true);
        list->lazyLoadPage(4, true);
        list->removeItem(0, 0.1f, true, {});
        list->getItemScrollPosition(3);
        wait(0.5f);
        EXPECT_TRUE(std::isfinite(list->getPositionX()) && std::isfinite(list->getPositionY())) << c.what;
        EXPECT_TRUE(std::isfinite(list->getPageCount())) << c.what;
        list->removeFromParent();
    }
}

}  // namespace

namespace {

struct Indicator : engine::Node, framework::KZPageIndicator {
    static Indicator* create() {
        auto* n = new Indicator();
        n->init();
        n->autorelease();
        return n;
    }
    void setPageCount(int c) override { count = c; }
    void setSelectedPage(int p) override { selected = p; }
    int count = -1, selected = -1;
};

// A layout's children become the items: each cell reaches halfway to its neighbours; the layout background stays
// put while the content scrolls; pausing stops the drag until the delayed resume; the indicator follows the pages.
TEST_F(KZScrollLayerTest, LayoutChildrenBecomeItemsAndTheRestOfTheControls) {
    KZHScrollLayer* list = KZHScrollLayer::create();
    list->setContentSize({500, 200});
    list->setPosition(0, 100);
    for (float x : {260.0f, 50.0f, 150.0f}) {  // out of order on purpose
        KZSprite* s = block(80, 100);
        s->setPosition(x, 100);
        list->addChild(s);
    }
    list->addChild(engine::Node::create());  // not a framework node: no item
    scene->addChild(list);
    ASSERT_TRUE(list->initWithSubNodes(true));
    ASSERT_EQ(list->getItemCount(), 3);
    EXPECT_FLOAT_EQ(list->getItem(0)->getContentNode()->getPositionX(), 50);
    EXPECT_FLOAT_EQ(list->getItem(0)->getWidth(), 100);        // 0 .. halfway between 90 and 110
    EXPECT_FLOAT_EQ(list->getItem(1)->getWidth(), 205 - 100);  // .. halfway between 190 and 220
    EXPECT_FLOAT_EQ(list->getItem(2)->getWidth(), 300 - 205);  // .. its own right edge
    EXPECT_EQ(list->getScrollRect(), Rect(0, 100, 500, 200));
    EXPECT_FLOAT_EQ(list->getContentWidth(), 300);

    Node* background = Node::create();
    background->setTag(KZScrollLayer::kBackgroundTag);
    list->getProtectedNode()->addChild(background);
    list->lockLayerJsonBackground();
    frames(2);
    EXPECT_EQ(background->getPosition(), Vec2(250, 100));  // the window's centre in the layer
    list->setPositionX(-40);
    frames(1);
    EXPECT_EQ(background->getPosition(), Vec2(290, 100));

    list->setPositionX(0);
    list->pauseScroll();
    drag({300, 200}, {200, 200}, 0.25f);
    EXPECT_FLOAT_EQ(list->getPositionX(), 0);
    list->resumeScroll();
    EXPECT_TRUE(list->isScrollPaused());
    wait(0.15f);
    EXPECT_FALSE(list->isScrollPaused());

    KZHScrollLayer* pages = addList(12);
    pages->setPaging(true);
    Indicator* indicator = Indicator::create();
    pages->setPageChangedTrackbar(indicator);
    EXPECT_EQ(indicator->count, 3);
    pages->showLast(true, false);
    EXPECT_EQ(indicator->selected, 2);
    EXPECT_FLOAT_EQ(pages->getPositionX(), -1000);
    pages->setPaging(false);
    pages->showPage(0, true, false);
    pages->showLast(true, false);  // not paging: the far end of the content
    EXPECT_FLOAT_EQ(pages->getPositionX(), -700);
}

}  // namespace
