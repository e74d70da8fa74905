#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FrameworkTestSupport.h"
#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "framework/nodes/KZLayer.h"
#include "support/TestSupport.h"

namespace {

using engine::Node;
using engine::Vec2;
using framework::KZBase;
using framework::KZLayer;
using framework::KZTouchEvent;

/// A 200 x 200 framework layer with its bottom-left corner at (100, 100), logging its callbacks.
class KZBaseTouchTest : public frameworktest::TouchTest {
protected:
    KZLayer* addPad(Vec2 at = {100, 100}, const std::string& name = "pad", Node* parent = nullptr) {
        KZLayer* pad = KZLayer::create();
        pad->setContentSize({200, 200});
        pad->setPosition(at);
        pad->setName(name);
        (parent != nullptr ? parent : scene.get())->addChild(pad);
        return pad;
    }
    void logClicks(KZLayer* pad) {
        const std::string name = pad->getName();
        pad->setOnClick([this, name](Node*, KZTouchEvent&) { log.push_back(name + ":click"); });
    }
    void logMoves(KZLayer* pad) {
        const std::string name = pad->getName();
        pad->setOnMoving([this, name](Node*, KZTouchEvent&) { log.push_back(name + ":moving"); });
        pad->setOnMoveEnded([this, name](Node*, KZTouchEvent&) { log.push_back(name + ":moveEnded"); });
    }
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
    using Log = std::vector<std::string>;
    Log log;
};

// A finger that stays within 15 points of where it landed (on both axes) clicks; leaving once makes the touch a
// drag for good, even when the finger comes back.
TEST_F(KZBaseTouchTest, ClickToleranceIsFifteenPointsOnEitherAxis) {
    struct Case {
        std::vector<Vec2> path;  // moves relative to the press
        bool clicks;
    };
    const Case cases[] = {
        {{{14, 14}}, true}, {{{-14, -14}}, true}, {{{15, 0}}, false}, {{{0, -15}}, false}, {{{20, 0}, {0, 0}}, false},
    };
    KZLayer* pad = addPad();
    logClicks(pad);
    for (const Case& c : cases) {
        press(200, 200);
        for (const Vec2& step : c.path) {
            move(200 + step.x, 200 + step.y);
        }
        wait(0.3f);  // far apart: never a double click
        release(200 + c.path.back().x, 200 + c.path.back().y);
        EXPECT_EQ(take(), c.clicks ? Log{"pad:click"} : Log{})
            << "path ends at " << c.path.back().x << "," << c.path.back().y;
    }
}

// Two taps 250 ms apart (from lift to lift) make a click and a double click, 251 ms two clicks; a third quick tap
// after a double click is a double click again. Without a double-click callback every tap is a click.
TEST_F(KZBaseTouchTest, DoubleClickWithinTheSpeedCountsFromTheLastClick) {
    KZLayer* pad = addPad();
    logClicks(pad);
    pad->setOnDoubleClick([this](Node*, KZTouchEvent&) { log.push_back("pad:double"); });
    pad->setDoubleClickSpeed(250);
    tap(200, 200);
    EXPECT_EQ(take(), Log{"pad:click"});
    tap(200, 200);  // 83 ms later
    EXPECT_EQ(take(), Log{"pad:double"});
    tap(200, 200);
    EXPECT_EQ(take(), Log{"pad:double"});
    wait(1.0f);

    // Lifts exactly 250 and 251 ms apart.
    for (const auto& [gap, expected] :
         std::vector<std::pair<int, Log>>{{250, {"pad:click", "pad:double"}}, {251, {"pad:click", "pad:click"}}}) {
        wait(1.0f);
        tap(200, 200);
        const std::int64_t firstLift = nowMs();
        press(200, 200);
        setNextFrameMs(static_cast<double>(firstLift + gap));
        release(200, 200);
        EXPECT_EQ(take(), expected) << "gap " << gap;
    }

    KZLayer* plain = addPad({400, 400}, "plain");
    logClicks(plain);
    tap(450, 450);
    tap(450, 450);
    EXPECT_EQ(take(), (Log{"plain:click", "plain:click"}));
}

// Drag targets: absolute from the start position, relative by steps, locked axes, the bounding rectangle, and the
// will-move veto or rewrite.
TEST_F(KZBaseTouchTest, DragFollowsTheFingerWithinAxesAndBounds) {
    struct Case {
        const char* what;
        bool relative, horizontal, vertical;
        engine::Rect bounds;
        Vec2 finger;  // total travel
        Vec2 expected;
    };
    const Case cases[] = {
        {"absolute", false, true, true, {}, {30, -5}, {130, 95}},
        {"relative", true, true, true, {}, {30, -5}, {130, 95}},
        {"x only", false, true, false, {}, {30, -40}, {130, 100}},
        {"y only", true, false, true, {}, {30, -40}, {100, 60}},
        {"clamped", false, true, true, {90, 98, 30, 10}, {30, -5}, {120, 98}},
        {"clamped low", false, true, true, {110, 90, 30, 10}, {-30, -50}, {110, 90}},
    };
    for (const Case& c : cases) {
        KZLayer* pad = addPad();
        logMoves(pad);
        pad->setRelativeMove(c.relative);
        pad->setHorizontalMove(c.horizontal);
        pad->setVerticalMove(c.vertical);
        pad->setMoveAbleRect(c.bounds);
        drag({200, 200}, Vec2(200, 200) + c.finger, 0.1f);
        EXPECT_NEAR(pad->getPositionX(), c.expected.x, 1e-3) << c.what;
        EXPECT_NEAR(pad->getPositionY(), c.expected.y, 1e-3) << c.what;
        const Log events = take();
        ASSERT_FALSE(events.empty()) << c.what;
        EXPECT_EQ(events.back(), "pad:moveEnded") << c.what;
        pad->removeFromParent();
    }
}

TEST_F(KZBaseTouchTest, WillMoveCanVetoOrRewriteTheTarget) {
    KZLayer* pad = addPad();
    logMoves(pad);
    pad->setOnWillMoveTo([](Node*, KZTouchEvent&) { return false; });
    drag({200, 200}, {260, 260}, 0.1f);
    EXPECT_EQ(pad->getPosition(), Vec2(100, 100));
    EXPECT_EQ(take(), Log{"pad:moveEnded"});  // no moving event

    pad->setOnWillMoveTo([](Node*, KZTouchEvent& e) {
        e.y = 100;  // keep the height whatever the finger does
        return true;
    });
    drag({200, 200}, {260, 260}, 0.1f);
    EXPECT_EQ(pad->getPosition(), Vec2(160, 100));

    // Neither axis: moving events report the finger in the parent's space, the node stays.
    pad->setHorizontalMove(false);
    pad->setVerticalMove(false);
    Vec2 reported;
    int willMoves = 0;
    pad->setOnWillMoveTo([&](Node*, KZTouchEvent&) { return ++willMoves > 0; });
    pad->setOnMoving([&](Node*, KZTouchEvent& e) { reported = Vec2(e.x, e.y); });
    drag({200, 200}, {230, 250}, 0.1f);
    EXPECT_EQ(pad->getPosition(), Vec2(160, 100));
    EXPECT_EQ(reported, Vec2(230, 250));
    EXPECT_EQ(willMoves, 0);
}

// The event's offsets, travel maxima and elapsed time as a swipe test reads them.
TEST_F(KZBaseTouchTest, EventMeasuresTheSwipe) {
    KZLayer* pad = addPad();
    KZTouchEvent last;
    pad->setOnMoveEnded([&](Node*, KZTouchEvent& e) { last = e; });
    pad->setHorizontalMove(false);
    pad->setVerticalMove(false);
    press(150, 150);
    move(150, 170);
    move(110, 160);
    wait(0.1f);
    release(100, 155);
    EXPECT_FLOAT_EQ(last.worldOffsetX, -50);
    EXPECT_FLOAT_EQ(last.worldOffsetY, 5);
    EXPECT_FLOAT_EQ(last.maxWorldOffsetX, 50);
    EXPECT_FLOAT_EQ(last.maxWorldOffsetY, 20);
    EXPECT_FLOAT_EQ(last.deltaX, -10);
    EXPECT_NEAR(static_cast<double>(last.elapsedMs), 1000.0 * (3 + 6) / 60.0, 20.0);
    EXPECT_TRUE(last.isDragOutLeft(30, 50, 10));
    EXPECT_FALSE(last.isDragOutRight(30, 50, 10));
    EXPECT_TRUE(last.isDragOut(5, 50, 10));

    struct Case {
        float dx, dy, maxX, maxY;
        bool left, right, up, down;
    };
    const Case cases[] = {
        {-40, 0, 40, 0, true, false, false, false},    // zero cross travel: an infinite ratio passes
        {-40, 20, 40, 20, true, false, false, false},  // ratio 2 beats 30 / 50
        {-40, 30, 40, 60, false, false, true, false},  // crossed 60 on the way: not left, yet up by ratio
        {0, 60, 5, 60, false, false, true, false},    {0, -60, 0, 60, false, false, false, true},
        {60, 5, 60, 55, false, false, false, false},  // crossed too far sideways on the way
    };
    for (const Case& c : cases) {
        KZTouchEvent e;
        e.worldOffsetX = c.dx, e.worldOffsetY = c.dy, e.maxWorldOffsetX = c.maxX, e.maxWorldOffsetY = c.maxY;
        EXPECT_EQ(e.isDragOutLeft(30, 50, 10), c.left) << c.dx << "," << c.dy;
        EXPECT_EQ(e.isDragOutRight(30, 50, 10), c.right) << c.dx << "," << c.dy;
        EXPECT_EQ(e.isDragOutUp(30, 50, 10), c.up) << c.dx << "," << c.dy;
        EXPECT_EQ(e.isDragOutDown(30, 50, 10), c.down) << c.dx << "," << c.dy;
    }
}

// Two fingers: the second cancels the click, zoom stays in [0.5, 2] with the sign of a mirrored node, rotation
// stays in [0, 360]; the first finger's lift gives no click but still a move ended.
TEST_F(KZBaseTouchTest, PinchZoomsAndRotatesWithinLimits) {
    KZLayer* pad = addPad({100, 100});
    logClicks(pad);
    logMoves(pad);
    pad->setZoomAble(true);
    pad->setHorizontalMove(false);
    pad->setVerticalMove(false);
    EXPECT_TRUE(pad->isClickAble());
    press(150, 200, 0);
    press(250, 200, 1);
    EXPECT_TRUE(pad->isPinching());
    EXPECT_FALSE(pad->isClick());
    move(260, 200, 1);  // records the distance (110)
    move(338.4f, 200, 1);
    // f = 1 + 2 * (188.4 - 110) / 768
    EXPECT_NEAR(pad->getScaleX(), 1.0 + 2.0 * 78.4 / 768.0, 1e-3);
    for (int i = 1; i <= 10; ++i) {
        move(338.4f + 40.0f * static_cast<float>(i), 200, 1);
    }
    EXPECT_FLOAT_EQ(pad->getScaleX(), 2.0f);
    // Fingers snapping together in one event shrink to the bound without flipping the node over.
    move(700, 200, 1);
    move(152, 200, 1);
    EXPECT_FLOAT_EQ(pad->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(pad->getScaleY(), 0.5f);
    release(152, 200, 1);
    EXPECT_FALSE(pad->isPinching());
    release(150, 200, 0);
    EXPECT_EQ(take(), Log{"pad:moveEnded"});

    // A mirrored node keeps its sign at the bounds.
    KZLayer* mirrored = addPad({400, 400}, "mirrored");
    mirrored->setZoomAble(true);
    mirrored->setScale(-1.0f, 1.0f);
    // Mirrored around its centre, the layer covers x 200..400.
    press(350, 450, 0);
    ASSERT_TRUE(mirrored->isTouching());
    press(700, 450, 1);
    move(710, 450, 1);
    move(351, 450, 1);
    EXPECT_FLOAT_EQ(mirrored->getScaleX(), -0.5f);
    EXPECT_FLOAT_EQ(mirrored->getScaleY(), 0.5f);
    release(351, 450, 1);
    release(350, 450, 0);

    // Rotation: the second finger goes round the first; the angle wraps into [0, 360].
    KZLayer* dial = addPad({100, 700}, "dial");
    dial->setRotateAble(true);
    press(200, 800, 0);
    press(300, 800, 1);
    float lowest = 360, highest = 0;
    for (int step = 0; step <= 72; ++step) {
        const double a = step * 10.0 * M_PI / 180.0;
        move(200 + 100 * static_cast<float>(std::cos(a)), 800 + 100 * static_cast<float>(std::sin(a)), 1);
        lowest = std::min(lowest, dial->getRotationSkewX());
        highest = std::max(highest, dial->getRotationSkewX());
    }
    EXPECT_GE(lowest, 0.0f);
    EXPECT_LE(highest, 360.0f);
    EXPECT_GT(highest - lowest, 300.0f);  // it did go round
    release(300, 800, 1);
    release(200, 800, 0);
}

// With the pinch centre on, the anchor moves to the point between the fingers without the node jumping.
TEST_F(KZBaseTouchTest, PinchAtCentreMovesTheAnchorInPlace) {
    KZLayer* pad = addPad({100, 100});
    pad->setIgnoreAnchorPointForPosition(false);
    pad->setAnchorPoint(Vec2(0, 0));
    pad->setZoomAble(true, true);
    EXPECT_EQ(KZBase::nodeKZInstanceType(pad), 2);
    EXPECT_EQ(KZBase::nodeKZInstanceType(nullptr), 0);
    const Vec2 corner = pad->convertToWorldSpace(Vec2());
    press(120, 140, 0);
    press(220, 180, 1);
    EXPECT_NEAR(pad->getAnchorPoint().x, 70.0f / 200.0f, 1e-4);
    EXPECT_NEAR(pad->getAnchorPoint().y, 60.0f / 200.0f, 1e-4);
    EXPECT_NEAR(pad->convertToWorldSpace(Vec2()).x, corner.x, 1e-3);
    EXPECT_NEAR(pad->convertToWorldSpace(Vec2()).y, corner.y, 1e-3);
    EXPECT_EQ(pad->getPosition(), Vec2(170, 160));
    release(220, 180, 1);
    release(120, 140, 0);
}

// Finger B on another node is refused while finger A is tracked, unless that node lets several fingers in; the
// same finger may begin on several nodes that do not swallow.
TEST_F(KZBaseTouchTest, OneTrackedFingerAtATimeUnlessANodeOptsOut) {
    KZLayer* a = addPad({100, 100}, "a");
    KZLayer* b = addPad({400, 100}, "b");
    logClicks(a);
    logClicks(b);
    press(150, 150, 0);
    tap(450, 150, 1);
    release(150, 150, 0);
    EXPECT_EQ(take(), Log{"a:click"});

    b->setTouchOneNodeOnce(false);
    press(150, 150, 0);
    tap(450, 150, 1);
    release(150, 150, 0);
    EXPECT_EQ(take(), (Log{"b:click", "a:click"}));

    // Overlapping, the top one not swallowing: one finger clicks both.
    KZLayer* under = addPad({100, 400}, "under");
    KZLayer* over = addPad({100, 400}, "over");
    over->setTouchSwallowsTouches(false);
    logClicks(under);
    logClicks(over);
    tap(150, 450);
    EXPECT_EQ(take(), (Log{"over:click", "under:click"}));
}

// Ending from code: inside the touch-able callback the touch is claimed but nothing happens until the next tick,
// when click and touch ended fire; a cancel from code fires nothing; the interruption event ends a touch.
TEST_F(KZBaseTouchTest, TouchesEndedAndCancelledFromCode) {
    KZLayer* pad = addPad();
    logClicks(pad);
    pad->setOnTouchEnded([this](Node*, KZTouchEvent&) { log.push_back("pad:ended"); });
    pad->setOnTouchAble([pad](Node*, KZTouchEvent& e) {
        pad->endThisTouch(e.touch);
        return true;
    });
    press(200, 200);
    EXPECT_FALSE(pad->isTouching());
    EXPECT_EQ(KZBase::globalMovingTouchId, -1);
    frames(1);
    EXPECT_EQ(take(), (Log{"pad:click", "pad:ended"}));
    move(260, 200);
    release(260, 200);
    EXPECT_EQ(take(), Log{});  // the engine's own events for that touch are ignored

    pad->setOnTouchAble({});
    pad->setOnMoving([pad](Node*, KZTouchEvent& e) { pad->cancelThisTouch(e.touch); });
    press(200, 200);
    EXPECT_TRUE(pad->isTouching());
    move(230, 200);
    EXPECT_FALSE(pad->isTouching());
    release(230, 200);
    EXPECT_EQ(take(), Log{});
    EXPECT_EQ(KZBase::globalMovingTouchId, -1);

    pad->setOnMoving({});
    pad->setMoveAble(false);
    press(200, 200);
    // Sent between frames, as a test does: the deferred end runs on the first scheduler tick that counts time.
    engine::Director::getInstance()->getEventDispatcher().dispatchCustomEvent(KZBase::kInterruptionEvent);
    frames(2);
    EXPECT_EQ(take(), (Log{"pad:click", "pad:ended"}));
    release(200, 200);
    EXPECT_EQ(take(), Log{});
}

// Settings that bind: the listener appears when a touch ability is switched on while running; a scene-graph
// listener keeps its kind; a disabled or invisible node refuses touches; bad coordinates are refused.
TEST_F(KZBaseTouchTest, ListenersFollowTheSettingsAndTheStage) {
    KZLayer* pad = addPad();
    EXPECT_FALSE(pad->hasTouchEventListener());
    logClicks(pad);
    EXPECT_TRUE(pad->hasTouchEventListener());
    pad->setTouchPriority(5);
    EXPECT_EQ(pad->getTouchPriority(), 0);

    struct Case {
        const char* what;
        std::function<void()> setUp;
        bool clicks;
    };
    const Case cases[] = {
        {"disabled", [pad] { pad->setEnabled(false); }, false},
        {"enabled", [pad] { pad->setEnabled(true); }, true},
        {"invisible parent", [this] { scene->setVisible(false); }, false},
        {"invisible touch-able", [pad] { pad->setInvisibleTouchAble(true); }, true},
        {"hit rect in screen space",
         [this, pad] {
             scene->setVisible(true);
             pad->setCustomizeTouchRect(engine::Rect(600, 600, 10, 10), false);
         },
         false},
    };
    for (const Case& c : cases) {
        c.setUp();
        tap(200, 200);
        EXPECT_EQ(take(), c.clicks ? Log{"pad:click"} : Log{}) << c.what;
    }
    tap(605, 605);
    EXPECT_EQ(take(), Log{"pad:click"});
    pad->cancelCustomizeTouchRect();

    // Leaving the stage removes the listeners; entering again brings them back.
    engine::RefPtr<KZLayer> keep(pad);
    pad->removeFromParent();
    EXPECT_FALSE(pad->hasTouchEventListener());
    scene->addChild(pad);
    EXPECT_TRUE(pad->hasTouchEventListener());

    // Registered by hand: entering and leaving the stage leave the listeners alone.
    KZLayer* manual = addPad({400, 400}, "manual");
    manual->setAutoRegisterTouchEventListener(false, true);
    logClicks(manual);
    EXPECT_FALSE(manual->hasTouchEventListener());
    manual->addTouchEventListener(true, false);
    tap(450, 450);
    EXPECT_EQ(take(), Log{"manual:click"});
    engine::RefPtr<KZLayer> keepManual(manual);
    manual->removeFromParent();
    EXPECT_TRUE(manual->hasTouchEventListener());
    manual->removeTouchEventListener();

    // NaN from the platform: no claim, and a drag in progress keeps a finite position.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    tap(nan, nan);
    EXPECT_EQ(take(), Log{});
    pad->setOnMoving([](Node*, KZTouchEvent&) {});
    press(200, 200);
    move(nan, 210);
    move(220, nan);
    release(nan, nan);
    EXPECT_TRUE(std::isfinite(pad->getPositionX()) && std::isfinite(pad->getPositionY()));
}

// The press effect tints and fades while pressed and goes back to the selected state after.
TEST_F(KZBaseTouchTest, PressEffectShowsWhilePressedAndReturnsToTheSelectedState) {
    KZLayer* pad = addPad();
    logClicks(pad);
    press(200, 200);
    EXPECT_EQ(pad->getColor(), engine::Color3B(166, 166, 166));
    EXPECT_EQ(pad->getOpacity(), 200);
    release(200, 200);
    EXPECT_EQ(pad->getColor(), engine::Color3B::WHITE);
    EXPECT_EQ(pad->getOpacity(), 255);

    bool selectedSeen = false;
    pad->setOnSelected([&](Node*, bool s) { selectedSeen = s; });
    pad->setIsSelected(true);
    EXPECT_TRUE(selectedSeen);
    tap(200, 200);
    EXPECT_EQ(pad->getOpacity(), 200);  // back to selected, not to normal

    pad->setIsSelected(false);
    pad->noClickMoveEffect();
    press(200, 200);
    EXPECT_EQ(pad->getOpacity(), 255);
    release(200, 200);
    pad->defaultClickMoveEffect();
    press(200, 200);
    EXPECT_EQ(pad->getOpacity(), 180);
    release(200, 200);
}

TEST_F(KZBaseTouchTest, SavedPropertiesRestoreAtOnceOrOverTime) {
    KZLayer* pad = addPad();
    pad->setScale(1.5f, 0.5f);
    pad->setRotation(30);
    pad->setLocalZOrder(4);
    pad->setGlobalZOrder(2.7f);
    pad->setOpacity(90);
    pad->saveCurrentProperties();
    EXPECT_EQ(pad->getSavedGlobalZOrder(), 2);
    pad->setPosition(0, 0);
    pad->setScale(1.0f);
    pad->setRotation(0);
    pad->setLocalZOrder(0);
    pad->setOpacity(255);
    pad->restoreSavedScale(0);
    pad->restoreSavedRotation(0);
    pad->restoreSavedZOrder();
    pad->restoreSavedOpacity(0);
    EXPECT_EQ(pad->getScaleX(), 1.5f);
    EXPECT_EQ(pad->getScaleY(), 0.5f);
    EXPECT_EQ(pad->getRotationSkewX(), 30.0f);
    EXPECT_EQ(pad->getLocalZOrder(), 4);
    EXPECT_EQ(pad->getOpacity(), 90);

    bool done = false;
    pad->restoreSavedPosition(0.2f, false, true, false, 0.1f, [&] { done = true; });
    frames(1);
    EXPECT_FALSE(pad->isEnabled());
    wait(0.05f);
    EXPECT_EQ(pad->getPosition(), Vec2(0, 0));  // still waiting
    wait(0.25f);
    EXPECT_EQ(pad->getPosition(), Vec2(100, 100));
    EXPECT_TRUE(pad->isEnabled());
    EXPECT_TRUE(done);
}

TEST_F(KZBaseTouchTest, FollowingAndCloning) {
    KZLayer* leader = addPad({50, 50}, "leader");
    Node* holder = Node::create();
    holder->setPosition(300, 300);
    holder->setScale(2.0f);
    scene->addChild(holder);
    KZLayer* follower = addPad({0, 0}, "follower", holder);
    follower->followNode(leader, {10, 0}, true);
    frames(2);  // scheduled between frames: the first tick counts no time
    // The leader at (50, 50) in the scene is (-125, -125) in the holder; the offset is in the holder's space.
    EXPECT_EQ(follower->getPosition(), Vec2(-115, -125));
    EXPECT_FLOAT_EQ(follower->getScaleX(), 0.5f);
    leader->setPosition(70, 50);
    frames(1);
    EXPECT_EQ(follower->getPosition(), Vec2(-105, -125));
    follower->followNode(nullptr);
    leader->setPosition(0, 0);
    frames(1);
    EXPECT_EQ(follower->getPosition(), Vec2(-105, -125));

    // A clone lands where the original appears in the target, with the original's z order for kOwnZOrder.
    KZLayer* original = addPad({100, 100}, "original");
    original->setLocalZOrder(7);
    original->setUserTag(3.5f);
    logClicks(original);
    engine::LayerColor* swatch = engine::LayerColor::create(engine::Color4B(10, 20, 30, 40), 12, 14);
    swatch->setPosition(3, 4);
    original->addChild(swatch, 2, 77);
    KZLayer* part = addPad({5, 5}, "part", original);
    KZBase* copy = original->cloneToNode(holder, KZBase::kOwnZOrder, true, true);
    ASSERT_NE(copy, nullptr);
    Node* n = copy->nodeInstance();
    EXPECT_EQ(n->getParent(), holder);
    EXPECT_EQ(n->getLocalZOrder(), 7);
    EXPECT_EQ(n->getPosition(), Vec2(-100, -100));
    EXPECT_FLOAT_EQ(n->getScaleX(), 0.5f);
    EXPECT_EQ(copy->getUserTag(), 3.5f);
    EXPECT_EQ(n->getName(), "original");
    EXPECT_TRUE(copy->isClickAble());
    // Children come along: framework ones cloned, known plain kinds copied one level deep.
    auto* swatchCopy = dynamic_cast<engine::LayerColor*>(n->getChildByTag(77));
    ASSERT_NE(swatchCopy, nullptr);
    EXPECT_EQ(swatchCopy->getContentSize(), engine::Size(12, 14));
    EXPECT_EQ(swatchCopy->getOpacity(), 40);
    EXPECT_EQ(swatchCopy->getPosition(), Vec2(3, 4));
    EXPECT_EQ(swatchCopy->getLocalZOrder(), 2);
    EXPECT_NE(n->getChildByName("part"), nullptr);
    EXPECT_NE(n->getChildByName("part"), part);
}

}  // namespace

namespace {

using KZBaseFadeTest = frameworktest::TouchTest;

// Fades reach the node and, where it does not cascade, its children; an opacity-cascading layer fades as one.
TEST_F(KZBaseFadeTest, FadesReachChildrenUnlessTheParentCascades) {
    framework::KZLayer* layer = framework::KZLayer::create();
    layer->setCascadeOpacityEnabled(false);
    engine::Node* plain = engine::Node::create();
    framework::KZLayer* inner = framework::KZLayer::create();
    layer->addChild(plain);
    layer->addChild(inner);
    scene->addChild(layer);
    layer->setVisible(false);
    layer->runActionFadeIn(0.2f, 0.1f, true);
    EXPECT_EQ(plain->getOpacity(), 0);
    wait(0.35f);
    EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(plain->getOpacity(), 255);
    EXPECT_EQ(inner->getOpacity(), 255);

    layer->runActionFadeOut(0.2f, 0.0f, true);
    wait(0.25f);
    EXPECT_EQ(plain->getOpacity(), 0);
    EXPECT_FALSE(plain->isVisible());
    EXPECT_FALSE(layer->isVisible());

    inner->setOpacity(120);
    inner->saveCurrentOpacity();
    inner->setOpacity(255);
    inner->runActionFadeInSavedOpacity(0.1f);
    wait(0.15f);
    EXPECT_EQ(inner->getOpacity(), 120);  // inner cascades: faded itself, to its saved value
}

}  // namespace
