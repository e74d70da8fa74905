/*
 * Gives a node press, click, double click, drag, pinch zoom and rotation, plus saved properties,
 * fades, following and cloning. The first finger arrives through a one-by-one listener, which sets
 * up the press state that later moves, pinches and the end rely on; a second finger arrives
 * through an all-at-once listener and counts only while that press is tracked. Hooks get an event
 * built from the start and last points, so these are updated after the event is made. Entering the
 * scene registers the listeners and leaving it resets the state and removes them, unless automatic
 * registration is off. One static touch id is shared by all instances.
 */
#include "framework/touch/KZBase.h"

#include <cmath>
#include <vector>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"
#include "framework/nodes/KZLayer.h"
#include "framework/nodes/KZSprite.h"
#include "framework/shaders/KZSpriteShaderGray.h"
#include "framework/skeleton/KZSkeletonAnimation.h"
#include "framework/touch/detail/NodeGeometry.h"
#include "framework/utils/KZUtils.h"

namespace framework {

using engine::Node;
using engine::Touch;
using engine::Vec2;

// Id of the finger that a node claimed last, or -1 when there is none. Nodes with
// touchOneNodeOnce_ set refuse other fingers while it is taken, so whatever ends a press has to
// put it back to -1.
int KZBase::globalMovingTouchId = -1;

namespace {

// How far, in world units on either axis, a finger may stray and still click. The test is strict:
// 14.9 is still a click, 15 is not.
constexpr float kClickTolerance = 15.0f;
// A single move event must exceed this distance on an axis before it can count as a change of
// direction, which keeps small jitter from resetting the turn anchor.
constexpr float kTurnStep = 20.0f;
int s_endTouchCounter = 1;

std::function<std::int64_t()>& clockFunction() {
    static std::function<std::int64_t()> clock;
    return clock;
}

engine::EventDispatcher& dispatcher() {
    return engine::Director::getInstance()->getEventDispatcher();
}

bool finite(const Vec2& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace

void KZBase::setClock(std::function<std::int64_t()> clock) {
    clockFunction() = std::move(clock);
}

// Every time stamp in this class comes from here, so a clock given to setClock() drives both
// elapsed times and double clicks. An empty clock falls back to the utility's milliseconds.
std::int64_t KZBase::now() {
    const auto& clock = clockFunction();
    return clock ? clock() : KZUtils::millisecond();
}

KZBase::KZBase(Node* owner) : node_(owner) {}

// The scheduled step and the listener lambdas capture this, so they have to go before the object
// does. The owner node must still be alive here; KZSkeletonAnimation ensures that by naming its
// engine base first, since bases are destroyed in reverse order.
KZBase::~KZBase() {
    if (followed_ != nullptr) {
        node_->unschedule("KZBaseFollow");
    }
    // Frees the shared id when this node dies in the middle of a press; otherwise nodes that take
    // one finger at a time would go on refusing new fingers. The -1 test skips nodes that track
    // nothing.
    if (globalMovingTouchId == touchId_ && touchId_ != -1) {
        globalMovingTouchId = -1;
    }
    removeTouchEventListener();
}

KZBase* KZBase::convertToKZBase(Node* node) {
    return dynamic_cast<KZBase*>(node);
}

// Returns a small type code; null and nodes of other kinds give 0. The casts run in order, so the
// first match decides.
int KZBase::nodeKZInstanceType(Node* node) {
    if (node == nullptr) {
        return 0;
    }
    if (dynamic_cast<KZSprite*>(node) != nullptr) {
        return 1;
    }
    if (dynamic_cast<KZLayer*>(node) != nullptr) {
        return 2;
    }
    if (dynamic_cast<KZSkeletonAnimation*>(node) != nullptr) {
        return 3;
    }
    // The 3D sprite (4) reports itself once it exists.
    return 0;
}

// -- hooks ---------------------------------------------------------------------------------------------------

bool KZBase::doEventTouchAble(Node* node, KZTouchEvent& event) {
    // Without a callback the press is accepted. A callback returning false makes touchBegan() drop
    // the press and leave the finger to other listeners.
    return onTouchAble_ ? onTouchAble_(node, event) : true;
}
void KZBase::doEventClick(Node* node, KZTouchEvent& event) {
    if (onClick_) {
        onClick_(node, event);
    }
}
void KZBase::doEventDblClick(Node* node, KZTouchEvent& event) {
    if (onDoubleClick_) {
        onDoubleClick_(node, event);
    }
}
bool KZBase::doEventWillMoveTo(Node* node, KZTouchEvent& event) {
    // Without a callback the move is allowed. The event is passed by reference, and touchMoved()
    // reads the target back from it, so a callback can also change where the node goes.
    return onWillMoveTo_ ? onWillMoveTo_(node, event) : true;
}
void KZBase::doEventMoving(Node* node, KZTouchEvent& event) {
    if (onMoving_) {
        onMoving_(node, event);
    }
}
void KZBase::doEventMoveEnded(Node* node, KZTouchEvent& event) {
    if (onMoveEnded_) {
        onMoveEnded_(node, event);
    }
}
void KZBase::doEventSelected(Node* node, bool selected) {
    if (onSelected_) {
        onSelected_(node, selected);
    }
}
void KZBase::doEventTouchEnded(Node* node, KZTouchEvent& event) {
    if (onTouchEnded_) {
        onTouchEnded_(node, event);
    }
}
void KZBase::doEventTouchCancelled(Node* node, KZTouchEvent& event) {
    if (onTouchCancelled_) {
        onTouchCancelled_(node, event);
    }
}

void KZBase::doOnEnter() {
    autoAddTouchEventListener();
}

void KZBase::doOnExit() {
    // With automatic registration off, the caller manages the listeners, so neither they nor the
    // press state are touched when the node leaves the scene.
    if (!autoRegister_) {
        return;
    }
    // A finger still down would report its end to a listener that is about to be removed, so the
    // press is closed here and the shared id is released.
    resetTouchState();
    removeTouchEventListener();
}

// -- settings ------------------------------------------------------------------------------------------------

void KZBase::setClickAble(bool clickAble) {
    clickAble_ = clickAble;
    // A node that is not running gets its listeners later from doOnEnter(). Switching the flag off
    // leaves the listener in place; touchBegan() then refuses the finger unless the node is
    // moveable.
    if (clickAble && node_->isRunning()) {
        autoAddTouchEventListener();
    }
}

void KZBase::setMoveAble(bool moveAble) {
    moveAble_ = moveAble;
    if (moveAble && node_->isRunning()) {
        autoAddTouchEventListener();
    }
}

void KZBase::setZoomAble(bool zoomAble, bool pinchAtCentre) {
    zoomAble_ = zoomAble;
    // A pinch needs a tracked first finger, and touchBegan() refuses one when the node is neither
    // clickable nor moveable. Switching zoom off does not take the click flag back.
    if (zoomAble) {
        clickAble_ = true;
    }
    pinchAtCentre_ = pinchAtCentre;
    if (zoomAble && node_->isRunning()) {
        autoAddTouchEventListener();
    }
}

void KZBase::setRotateAble(bool rotateAble, bool pinchAtCentre) {
    rotateAble_ = rotateAble;
    if (rotateAble) {
        clickAble_ = true;
    }
    pinchAtCentre_ = pinchAtCentre;
    if (rotateAble && node_->isRunning()) {
        autoAddTouchEventListener();
    }
}

// Zero selects scene-graph order and other values a fixed priority. The kind is chosen when a
// listener is registered, so set it before the node enters the scene; from one nonzero value to
// another, live listeners are updated in place.
void KZBase::setTouchPriority(int priority) {
    if (touchPriority_ == 0 && hasTouchEventListener()) {
        return;  // a scene-graph listener keeps its kind
    }
    touchPriority_ = priority;
    if (priority == 0) {
        return;
    }
    if (single_) {
        dispatcher().setPriority(single_.get(), priority);
    }
    if (multi_) {
        dispatcher().setPriority(multi_.get(), priority);
    }
}

void KZBase::setTouchSwallowsTouches(bool swallow) {
    const bool changed = swallow != swallow_;
    swallow_ = swallow;
    if (changed && single_) {
        single_->setSwallowTouches(swallow);
    }
}

// The recursion follows children that are themselves KZBase. A plain child ends its branch, so
// KZBase nodes below it are not reached. The flag takes effect at the next enter or exit and
// registers nothing by itself.
void KZBase::setAutoRegisterTouchEventListener(bool enable, bool recursive) {
    autoRegister_ = enable;
    if (!recursive) {
        return;
    }
    // The loop runs over a copy, so it stays valid if the child list changes on the way.
    for (Node* child : std::vector<Node*>(node_->getChildren())) {
        if (KZBase* base = convertToKZBase(child)) {
            base->setAutoRegisterTouchEventListener(enable, true);
        }
    }
}

// Replaces the content rectangle in the default hit test. With inNode the rectangle moves and
// scales with the node; without it the rectangle is fixed in world space.
void KZBase::setCustomizeTouchRect(const engine::Rect& rect, bool inNode) {
    customTouchRect_ = rect;
    customTouchRectInNode_ = inNode;
    hasCustomTouchRect_ = true;
}

void KZBase::setSelectedSpriteSuffix(const char* suffix, const char* fileName, bool flag) {
    selectedSpriteSuffix_ = suffix != nullptr ? suffix : "";
    selectedSpriteFileName_ = fileName != nullptr ? fileName : "";
    selectedSpriteFlag_ = flag;
}

void KZBase::setDisabledSpriteSuffix(const char* suffix, const char* fileName) {
    disabledSpriteSuffix_ = suffix != nullptr ? suffix : "";
    disabledSpriteFileName_ = fileName != nullptr ? fileName : "";
}

void KZBase::setOnClick(TouchCallback cb) {
    onClick_ = std::move(cb);
    // The node stays clickable as long as one of the two callbacks is set, so clearing the click
    // callback does not disable a double click. Clearing both switches clicking off, even if
    // setClickAble(true) was called earlier.
    setClickAble(onClick_ || onDoubleClick_);
}
void KZBase::setOnDoubleClick(TouchCallback cb) {
    onDoubleClick_ = std::move(cb);
    setClickAble(onClick_ || onDoubleClick_);
}
void KZBase::setOnWillMoveTo(TouchAbleCallback cb) {
    onWillMoveTo_ = std::move(cb);
    // Being moveable follows from the three drag callbacks together: setting one switches it on,
    // and it goes off when the last of them is cleared.
    setMoveAble(onWillMoveTo_ || onMoving_ || onMoveEnded_);
}
void KZBase::setOnMoving(TouchCallback cb) {
    onMoving_ = std::move(cb);
    setMoveAble(onWillMoveTo_ || onMoving_ || onMoveEnded_);
}
void KZBase::setOnMoveEnded(TouchCallback cb) {
    onMoveEnded_ = std::move(cb);
    setMoveAble(onWillMoveTo_ || onMoving_ || onMoveEnded_);
}

// -- listeners -----------------------------------------------------------------------------------------------

void KZBase::autoAddTouchEventListener() {
    if (autoRegister_) {
        addTouchEventListener(clickAble_ || moveAble_, zoomAble_ || rotateAble_);
    }
}

// Can be called repeatedly: an existing listener is kept and just the missing kind is added. That
// lets the setters call it each time a flag is switched on.
void KZBase::addTouchEventListener(bool singleTouch, bool multiTouch) {
    // The priority kind is read at registration. The scene-graph form ties the listener to node_,
    // the fixed form to a number.
    auto registerListener = [this](engine::EventListener* listener) {
        if (touchPriority_ != 0) {
            dispatcher().addEventListenerWithFixedPriority(listener, touchPriority_);
        } else {
            dispatcher().addEventListenerWithSceneGraphPriority(listener, node_);
        }
    };
    if (singleTouch && !single_) {
        single_ = engine::EventListenerTouchOneByOne::create();
        single_->setSwallowTouches(swallow_);
        single_->onTouchBegan = [this](Touch* t, engine::Event*) { return touchBegan(t); };
        single_->onTouchMoved = [this](Touch* t, engine::Event*) { touchMoved(t); };
        single_->onTouchEnded = [this](Touch* t, engine::Event*) { touchEnded(t); };
        single_->onTouchCancelled = [this](Touch* t, engine::Event*) { touchCancelled(t); };
        registerListener(single_.get());
        // This custom event ends a press in progress from code, for the case where the finger's
        // own end may not arrive. It lives and dies with the one-by-one listener. A press already
        // being ended by code is skipped, so it is not ended twice.
        interruption_ = engine::EventListenerCustom::create(kInterruptionEvent, [this](engine::EventCustom*) {
            if (!touching_ || endedByCode_) {
                return;
            }
            std::vector<Touch*> all = engine::Director::getInstance()->getAllTouches();
            if (!all.empty()) {
                endThisTouch(all.front());
            }
        });
        dispatcher().addEventListenerWithFixedPriority(interruption_.get(), 1);
    }
    if (multiTouch && !multi_) {
        multi_ = engine::EventListenerTouchAllAtOnce::create();
        multi_->onTouchesBegan = [this](const std::vector<Touch*>& ts, engine::Event*) { touchesBegan(ts); };
        multi_->onTouchesMoved = [this](const std::vector<Touch*>& ts, engine::Event*) { touchesMoved(ts); };
        multi_->onTouchesEnded = [this](const std::vector<Touch*>& ts, engine::Event*) { touchesEnded(ts); };
        multi_->onTouchesCancelled = [this](const std::vector<Touch*>& ts, engine::Event*) { touchesCancelled(ts); };
        registerListener(multi_.get());
    }
}

void KZBase::removeTouchEventListener() {
    if (interruption_) {
        dispatcher().removeEventListener(interruption_.get());
        interruption_ = nullptr;
    }
    if (single_) {
        dispatcher().removeEventListener(single_.get());
        single_ = nullptr;
    }
    if (multi_) {
        dispatcher().removeEventListener(multi_.get());
        multi_ = nullptr;
    }
}

// -- touch handling ------------------------------------------------------------------------------------------

Vec2 KZBase::toParent(const Vec2& world) const {
    Node* parent = node_->getParent();
    // Without a parent there is no space to convert to, so the last known parent point is reused
    // and the offsets do not jump.
    return parent != nullptr ? parent->convertToNodeSpace(world) : lastParentPoint_;
}

// A location with NaN or infinity is replaced by the last good world point, which keeps bad
// numbers out of the offsets and the node's position.
Vec2 KZBase::locationOf(Touch* touch) const {
    const Vec2 l = touch->getLocation();
    return finite(l) ? l : lastWorldPoint_;
}

// Builds the hook argument from the stored points. Call it before lastWorldPoint_ is moved on, or
// the deltas come out as zero. With a start at x = 100, a last point at 130 and the finger at 120,
// the world offset is 20 and the delta is -10.
KZTouchEvent KZBase::makeEvent(Touch* touch, const Vec2& world) {
    KZTouchEvent e;
    const Vec2 p = toParent(world);
    e.x = p.x;
    e.y = p.y;
    e.offsetX = p.x - startParentPoint_.x;
    e.offsetY = p.y - startParentPoint_.y;
    e.worldOffsetX = world.x - startWorldPoint_.x;
    e.worldOffsetY = world.y - startWorldPoint_.y;
    // The largest distance reached on each axis is kept in the object, so it does not shrink when
    // the finger comes back: after moving 40 out and returning to 5, the maximum stays 40.
    maxAbsWorldOffset_.x = std::max(maxAbsWorldOffset_.x, std::fabs(e.worldOffsetX));
    maxAbsWorldOffset_.y = std::max(maxAbsWorldOffset_.y, std::fabs(e.worldOffsetY));
    e.maxWorldOffsetX = maxAbsWorldOffset_.x;
    e.maxWorldOffsetY = maxAbsWorldOffset_.y;
    e.deltaX = world.x - lastWorldPoint_.x;
    e.deltaY = world.y - lastWorldPoint_.y;
    e.turnOffsetX = world.x - turnAnchor_.x;
    e.turnOffsetY = world.y - turnAnchor_.y;
    e.elapsedMs = now() - startTime_;
    e.touch = touch;
    e.base = this;
    return e;
}

bool KZBase::containsTouchLocation(Touch* touch) {
    const Vec2 world = touch->getLocation();
    // A custom rectangle replaces the content rectangle completely; the two are not combined.
    if (hasCustomTouchRect_) {
        const Vec2 p = customTouchRectInNode_ ? node_->convertToNodeSpace(world) : world;
        return customTouchRect_.containsPoint(p);
    }
    return getContentRectInNode().containsPoint(node_->convertToNodeSpace(world));
}

// The press look applies when a click or a drag is possible and either its effect is on or a
// selected picture is set. touchBegan(), touchEnded() and cancelThisTouch() share this test, so a
// look that was put on is also taken off.
bool KZBase::wantsPressEffect() const {
    return (clickAble_ && (clickEffect_ || hasSelectedLook())) || (moveAble_ && (moveEffect_ || hasSelectedLook()));
}

// Decides whether this node claims the finger; true makes the listener send it the later moves and
// the end. The refusals come before any state is written, so a refused finger leaves a press in
// progress untouched.
bool KZBase::touchBegan(Touch* touch) {
    if (!clickAble_ && !moveAble_) {
        return false;
    }
    if (!enabled_) {
        return false;
    }
    if (!invisibleTouchAble_ && !detail::isVisibleInParent(node_)) {
        return false;
    }
    // The same finger id passes, so several nodes may still react to one finger; a different
    // finger is refused while the first is held.
    if (globalMovingTouchId != -1 && globalMovingTouchId != touch->getId() && touchOneNodeOnce_) {
        return false;
    }
    // A node tracks one first finger at a time. A further finger on it is handled by the
    // all-at-once listener.
    if (touching_ || multiTouched_) {
        return false;
    }
    const Vec2 world = touch->getLocation();
    if (!finite(world) || !containsTouchLocation(touch)) {
        return false;
    }
    // The ids, points, flags and start time have to be set before makeEvent(), which measures from
    // them. Clearing endedByCode_ here also lifts the block that an earlier endThisTouch() or
    // cancelThisTouch() left behind.
    touchId_ = firstTouchId_ = globalMovingTouchId = touch->getId();
    secondTouchId_ = -1;
    endedByCode_ = false;
    touching_ = true;
    startNodePosition_ = node_->getPosition();
    startWorldPoint_ = lastWorldPoint_ = turnAnchor_ = world;
    Node* parent = node_->getParent();
    // A node without a parent uses the world point as its parent point, so parent offsets start at
    // zero.
    startParentPoint_ = lastParentPoint_ = parent != nullptr ? parent->convertToNodeSpace(world) : world;
    maxAbsWorldOffset_ = Vec2();
    lastPinchDistance_ = lastPinchAngle_ = 0.0;
    startTime_ = now();
    firstMove_ = true;
    isClick_ = true;

    KZTouchEvent event = makeEvent(touch, world);
    const bool accepted = doEventTouchAble(node_, event);
    // The callback may refuse the finger, or accept it and end it from code at once. Both leave
    // the node untracked. In the second case true is still returned, and the step scheduled by
    // endThisTouch() delivers the end.
    if (!accepted || endedByCode_) {
        touchId_ = -1;
        globalMovingTouchId = -1;
        touching_ = false;
        multiTouched_ = false;
        return accepted;
    }
    if (wantsPressEffect()) {
        setEffect(true);
    }
    return true;
}

// Handles the first finger. While a pinch is on or the press was ended by code, just the last
// points are updated.
void KZBase::touchMoved(Touch* touch) {
    const Vec2 world = locationOf(touch);
    const Vec2 p = toParent(world);
    if (!pinching_ && !endedByCode_) {
        // Once lost, the click does not come back, even if the finger returns to its starting
        // point.
        if (isClick_) {
            isClick_ = !multiTouched_ && std::fabs(world.x - startWorldPoint_.x) < kClickTolerance &&
                       std::fabs(world.y - startWorldPoint_.y) < kClickTolerance;
        }
        if (moveAble_) {
            KZTouchEvent event = makeEvent(touch, world);
            const float sx = world.x - lastWorldPoint_.x, sy = world.y - lastWorldPoint_.y;
            // A step within 20 units keeps the previous direction. After moving right, a step of
            // -25 flips it to left, while -10 still counts as right.
            const bool right = sx > kTurnStep ? true : (sx < -kTurnStep ? false : lastStepRight_);
            const bool up = sy > kTurnStep ? true : (sy < -kTurnStep ? false : lastStepUp_);
            // On a change of direction the turn anchor moves to the previous point, so later
            // events measure their turn offset from where the finger turned. The first move of a
            // press just records its direction, because the stored one belongs to an earlier
            // press.
            if (!firstMove_ && (right != lastStepRight_ || up != lastStepUp_)) {
                turnAnchor_ = lastWorldPoint_;
            }
            lastStepRight_ = right;
            lastStepUp_ = up;
            firstMove_ = false;
            // With both axes locked the node stays where it is, and the callback gets the finger's
            // own point in parent space.
            if (!horizontalMove_ && !verticalMove_) {
                event.x = p.x;
                event.y = p.y;
                doEventMoving(node_, event);
            } else {
                // The absolute form adds the whole finger offset to the starting position: node at
                // 100, press at 120, finger at 150 gives 130. The relative form adds the last step
                // to the current position, so changes made to the node by others during the drag
                // are kept.
                Vec2 target = relativeMove_ ? node_->getPosition() : startNodePosition_;
                const Vec2 from = relativeMove_ ? lastParentPoint_ : startParentPoint_;
                if (horizontalMove_) {
                    target.x += p.x - from.x;
                }
                if (verticalMove_) {
                    target.y += p.y - from.y;
                }
                const engine::Rect r = getMoveAbleRect();
                // A rectangle of zero width and height means no bounds. If one side alone is zero,
                // that axis is pinned to the origin: x = 50 with width 0 keeps the node at x = 50.
                // The limits apply to the node's position, not to its edges.
                if (r.size.width != 0.0f || r.size.height != 0.0f) {
                    target.x = target.x < r.origin.x ? r.origin.x : std::min(target.x, r.origin.x + r.size.width);
                    target.y = target.y < r.origin.y ? r.origin.y : std::min(target.y, r.origin.y + r.size.height);
                }
                event.x = target.x;
                event.y = target.y;
                const bool go = doEventWillMoveTo(node_, event);
                // The flags are tested again because the callback may have switched moving off or
                // ended the touch. A target that is not finite is dropped, and the moving hook
                // then stays silent.
                if (go && moveAble_ && !endedByCode_ && std::isfinite(event.x) && std::isfinite(event.y)) {
                    node_->setPosition(event.x, event.y);
                    doEventMoving(node_, event);
                }
            }
        }
        // On a node that is clickable but not moveable, a finger that strayed too far can no
        // longer click, so the look returns to the selected state before the finger lifts.
        if (!endedByCode_ && clickAble_ && !isClick_ && !moveAble_ && (clickEffect_ || hasSelectedLook())) {
            setEffect(selected_);
        }
    }
    // Updated during a pinch too: touchesMoved() measures from this finger's last point, and a
    // relative drag afterwards continues without a jump.
    lastParentPoint_ = p;
    lastWorldPoint_ = world;
}

// Finishes a press: look, click or double click, end of move, then the touch-ended hook. The ids
// and flags are cleared before that last hook, so it finds the node ready for a new press.
void KZBase::touchEnded(Touch* touch) {
    if (endedByCode_ || !touching_) {
        return;
    }
    if (wantsPressEffect()) {
        setEffect(selected_);
    }
    KZTouchEvent event = makeEvent(touch, locationOf(touch));
    // A node disabled during the press gives no click, and neither does a press that had a second
    // finger, even after that finger has lifted.
    if (clickAble_ && isClick_ && !multiTouched_ && enabled_) {
        const std::int64_t t = now();
        // With a double-click limit of 300 ms, taps at 1000 and 1250 give a click and then a
        // double click. The first tap is reported as a click at once and is not held back to wait
        // for a second.
        if (onDoubleClick_ && t - lastClickTime_ <= doubleClickSpeed_) {
            doEventDblClick(node_, event);
        } else {
            doEventClick(node_, event);
        }
        lastClickTime_ = t;
    }
    // On a node that both clicks and moves, a press that stayed within the tolerance ends as a
    // click without an end of move. On a node that just moves, the hook runs even if the finger
    // stood still.
    if (moveAble_ && (!isClick_ || !clickAble_)) {
        doEventMoveEnded(node_, event);
    }
    // Released only when this node's finger holds the id; another node may have claimed a
    // different finger in the meantime.
    if (globalMovingTouchId == touchId_) {
        globalMovingTouchId = -1;
    }
    touchId_ = -1;
    touching_ = false;
    multiTouched_ = false;
    doEventTouchEnded(node_, event);
}

void KZBase::touchCancelled(Touch* touch) {
    engine::logDebug("KZUtils", "%s: %s", "touchCancelled", "touch cancelled");
    KZTouchEvent event = makeEvent(touch, locationOf(touch));
    doEventTouchCancelled(node_, event);
    // The normal end follows the cancelled hook, so the look, the ids and the flags are reset in
    // one place. The touch-ended hook therefore runs after a cancel as well.
    touchEnded(touch);
}

void KZBase::touchesBegan(const std::vector<Touch*>& touches) {
    // The second finger needs a tracked first one. Its id stays set until the next press begins,
    // so one press takes a single second finger.
    if (!touching_ || !(zoomAble_ || rotateAble_) || secondTouchId_ != -1) {
        return;
    }
    for (Touch* t : touches) {
        if (t->getId() == firstTouchId_ || !finite(t->getLocation())) {
            continue;
        }
        pinching_ = true;
        multiTouched_ = true;
        secondTouchId_ = t->getId();
        isClick_ = false;
        // Moves the anchor to the midpoint of the two fingers, so that scaling and turning happen
        // around it. The position must move to the same spot, or the new anchor would shift the
        // picture. Both points are converted before either value changes.
        if (pinchAtCentre_ && !node_->isIgnoreAnchorPointForPosition()) {
            const Vec2 a = node_->convertToNodeSpace(lastWorldPoint_);
            const Vec2 b = node_->convertToNodeSpace(t->getLocation());
            const Vec2 m = a + (b - a) * 0.5f;
            const Vec2 world = node_->convertToWorldSpace(m);
            Node* parent = node_->getParent();
            node_->setPosition(parent != nullptr ? parent->convertToNodeSpace(world) : world);
            const engine::Size& size = node_->getContentSize();
            // The anchor is a fraction of the size, so a zero side would divide by zero. A
            // midpoint of (50, 50) in a 200 by 100 node gives the anchor (0.25, 0.5).
            if (size.width != 0.0f && size.height != 0.0f) {
                node_->setAnchorPoint(Vec2(m.x / size.width, m.y / size.height));
            }
        }
        return;
    }
}

// Follows the second finger and compares its distance and angle to the first finger with those of
// the previous event. The first event after a pinch begins just records the distance, since 0
// means that nothing has been measured yet.
void KZBase::touchesMoved(const std::vector<Touch*>& touches) {
    if (!touching_ || !pinching_ || endedByCode_) {
        return;
    }
    for (Touch* t : touches) {
        if (t->getId() != secondTouchId_) {
            continue;
        }
        const Vec2 second = t->getLocation();
        if (!finite(second)) {
            return;
        }
        const double dx = static_cast<double>(second.x) - lastWorldPoint_.x;
        const double dy = static_cast<double>(second.y) - lastWorldPoint_.y;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (lastPinchDistance_ != 0.0) {
            if (zoomAble_) {
                // The change in distance is taken relative to the window width and doubled. On a
                // window 1000 wide, fingers going from 200 to 250 apart give 1 + 2 * 50 / 1000 =
                // 1.1.
                const double width = engine::Director::getInstance()->getWinSize().width;
                // Fingers that snap together within one event would give a factor at or below 0 and flip
                // the node over; such a pinch only shrinks it to its bound.
                const double f = std::max(1e-3, 1.0 + 2.0 * (d - lastPinchDistance_) / width);
                // Clamps the size of the scale and keeps its sign, so a mirrored node stays
                // mirrored. With a maximum of 2, a scale of -2.5 becomes -2.
                auto clampScale = [this](double s) {
                    const double m = std::fabs(s);
                    const double sign = s < 0.0 ? -1.0 : 1.0;
                    if (m < zoomMin_) {
                        return static_cast<float>(sign * zoomMin_);
                    }
                    if (m > zoomMax_) {
                        return static_cast<float>(sign * zoomMax_);
                    }
                    return static_cast<float>(s);
                };
                const float sx = clampScale(node_->getScaleX() * f);
                // Equal scales go through the single setter and stay equal. Otherwise each axis is
                // multiplied and clamped on its own, so the proportions can change once one axis
                // reaches its bound.
                if (node_->getScaleX() == node_->getScaleY()) {
                    node_->setScale(sx);
                } else {
                    node_->setScale(sx, clampScale(node_->getScaleY() * f));
                }
            }
            if (rotateAble_) {
                // The arctangent of the absolute values lies between 0 and 90 degrees, and the
                // signs then place it in its quadrant. With dx = -1 and dy = 1, 45 becomes 135.
                double a = std::atan(std::fabs(dy) / std::fabs(dx)) * 57.29578;
                if (dy > 0 && dx < 0) {
                    a = 180.0 - a;
                } else if (dy < 0 && dx < 0) {
                    a = 180.0 + a;
                } else if (dy < 0 && dx > 0) {
                    a = 360.0 - a;
                }
                // Both fingers on one point give 0 / 0, which is not a number; such an event
                // leaves the rotation and the last angle alone.
                if (std::isfinite(a)) {
                    if (lastPinchAngle_ != 0.0) {
                        // A growing finger angle lowers the rotation. The wrap also covers the
                        // step across zero: at rotation 10, going from 359 to 1 degrees gives 10 +
                        // 358 = 368, which becomes 8, a turn of 2 degrees.
                        double r = node_->getRotationSkewX() - (a - lastPinchAngle_);
                        if (r > 360.0) {
                            r -= 360.0;
                        } else if (r < 0.0) {
                            r += 360.0;
                        }
                        node_->setRotation(static_cast<float>(r));
                    }
                    lastPinchAngle_ = a;
                }
            }
        }
        lastPinchDistance_ = d;
        return;
    }
}

void KZBase::touchesEnded(const std::vector<Touch*>& /*touches*/) {
    // Forgetting distance and angle makes the next pinch start from its own first measurement.
    // multiTouched_ stays set until the press ends, so lifting the second finger cannot turn it
    // into a click.
    pinching_ = false;
    lastPinchDistance_ = lastPinchAngle_ = 0.0;
}

void KZBase::touchesCancelled(const std::vector<Touch*>& touches) {
    engine::logDebug("KZUtils", "%s: %s", "touchesCancelled", "touches cancelled");
    touchesEnded(touches);
}

// Ends the press as if the finger had lifted, but from the scheduler and not inside the running
// callback. Until then endedByCode_ makes moves and the real end do nothing.
void KZBase::endThisTouch(Touch* touch) {
    endedByCode_ = true;
    // The copy keeps the touch data for the scheduled step, which may run after the engine has
    // finished with the original.
    engine::RefPtr<Touch> copy = touch->clone();
    // The counter gives each request its own key, so a second one does not collide with one still
    // waiting on this node.
    const std::string key = "EndTouchId" + std::to_string(s_endTouchCounter++);
    node_->schedule(
        [this, copy](float) {
            // touchEnded() returns at once while the flag is set, so it is lowered for this one
            // call.
            endedByCode_ = false;
            // Ended inside the touch-able callback, the touch was claimed but never tracked: finish it as the
            // lifted finger it stands for, unless another touch has begun since.
            if (!touching_) {
                touching_ = true;
                touchId_ = copy->getId();
            }
            if (touchId_ == copy->getId()) {
                touchEnded(copy.get());
            }
            // Raised again so that later events of the real finger, which may still be down, are
            // ignored until the next touchBegan().
            endedByCode_ = true;
        },
        key, 0.0f, 0, 0.0f);
}

// Drops the press without calling hooks or changing the look. The shared id is compared before
// touchId_ is cleared, since afterwards it could not be recognised as this node's.
void KZBase::resetTouchState() {
    if (globalMovingTouchId == touchId_ && touchId_ != -1) {
        globalMovingTouchId = -1;
    }
    touchId_ = -1;
    touching_ = multiTouched_ = pinching_ = false;
    lastPinchDistance_ = lastPinchAngle_ = 0.0;
}

// Abandons the press silently: no click, end of move or touch-ended hook runs. The finger's later
// events are ignored because endedByCode_ stays set until a new press begins.
void KZBase::cancelThisTouch(Touch* /*touch*/) {
    if (wantsPressEffect()) {
        setEffect(selected_);
    }
    endedByCode_ = true;
    resetTouchState();
}

// -- selection and effects -----------------------------------------------------------------------------------

void KZBase::setIsSelected(bool selected) {
    // Stored before the effect is applied, because touch handling later falls back to selected_
    // when a press ends. The hook runs last and runs even if the value did not change.
    selected_ = selected;
    setEffect(selected);
    doEventSelected(node_, selected);
}

// Applies or removes the picture, colour and opacity looks, depending on which are enabled.
// Removal sets white and 255 rather than the earlier values, so a node with its own tint should
// keep the colour and opacity effects off.
void KZBase::setEffect(bool on) {
    if (hasSelectedLook()) {
        if (on) {
            loadSpriteTextureAddSuffix(selectedSpriteSuffix_.c_str(), selectedSpriteFileName_.c_str(),
                                       selectedSpriteFlag_);
        } else {
            loadSpriteTextureRemoveSuffix(selectedSpriteSuffix_.c_str(), selectedSpriteFlag_);
        }
    }
    if (effectColorEnabled_) {
        setColorAndChildren(on ? effectColor_ : engine::Color3B::WHITE);
    }
    if (effectOpacityEnabled_) {
        setOpacityAndChildren(on ? effectOpacity_ : 255);
    }
}

void KZBase::noClickMoveEffect() {
    clickEffect_ = moveEffect_ = false;
    effectColor_ = engine::Color3B::WHITE;
    effectOpacity_ = 255;
    effectColorEnabled_ = effectOpacityEnabled_ = false;
}

void KZBase::defaultClickMoveEffect() {
    clickEffect_ = moveEffect_ = true;
    effectColor_ = engine::Color3B(166, 166, 166);
    effectOpacity_ = 180;
    effectColorEnabled_ = effectOpacityEnabled_ = true;
}

void KZBase::setOpacityAndChildren(uint8_t opacity) {
    node_->setOpacity(opacity);
    // With cascading on, the parent's opacity already reaches the children, and setting it on them
    // as well would apply it twice.
    if (node_->isCascadeOpacityEnabled()) {
        return;
    }
    for (Node* child : std::vector<Node*>(node_->getChildren())) {
        if (KZBase* base = convertToKZBase(child)) {
            base->setOpacityAndChildren(opacity);
        } else {
            child->setOpacity(opacity);
        }
    }
}

void KZBase::setColorAndChildren(const engine::Color3B& color) {
    node_->setColor(color);
    if (node_->isCascadeColorEnabled()) {
        return;
    }
    for (Node* child : std::vector<Node*>(node_->getChildren())) {
        if (KZBase* base = convertToKZBase(child)) {
            base->setColorAndChildren(color);
        } else {
            child->setColor(color);
        }
    }
}

// Affects touches only, not the look. A disabled node refuses new presses; a drag already running
// goes on, but its end gives no click.
void KZBase::setEnabled(bool enabled, bool recursive) {
    enabled_ = enabled;
    if (!recursive) {
        return;
    }
    for (Node* child : std::vector<Node*>(node_->getChildren())) {
        if (KZBase* base = convertToKZBase(child)) {
            base->setEnabled(enabled, true);
        }
    }
}

namespace {
// Sprites change their shader while nine-patch sprites switch a state of their own; other nodes
// are left as they are.
void applyGrayProgram(Node* node, bool on) {
    if (auto* sprite = dynamic_cast<engine::Sprite*>(node)) {
        sprite->setGLProgram(on ? KZSpriteShaderGray::getShader() : nullptr);
    } else if (auto* nine = dynamic_cast<engine::Scale9Sprite*>(node)) {
        nine->setState(on ? engine::Scale9Sprite::State::Gray : engine::Scale9Sprite::State::Normal);
    }
}
}  // namespace

void KZBase::setGrayEnabled(bool enabled, bool recursive) {
    // The node's own look changes only when the flag does. The children are visited either way, so
    // a repeated call also reaches sprites added since the last one.
    if (enabled != gray_) {
        gray_ = enabled;
        applyGrayProgram(node_, enabled);
    }
    if (!recursive) {
        return;
    }
    for (Node* child : std::vector<Node*>(node_->getChildren())) {
        if (KZBase* base = convertToKZBase(child)) {
            base->setGrayEnabled(enabled, true);
        } else if (dynamic_cast<engine::Sprite*>(child) != nullptr) {
            applyGrayProgram(child, enabled);
        }
    }
}

// -- saved properties ----------------------------------------------------------------------------------------

void KZBase::saveCurrentPosition() {
    savedPosition_ = node_->getPosition();
}

void KZBase::restoreSavedPosition(float duration) {
    // A duration of zero or less sets the position at once, with no action involved.
    if (duration > 0.0f) {
        node_->runAction(engine::MoveTo::create(duration, savedPosition_));
    } else {
        node_->setPosition(savedPosition_);
    }
}

void KZBase::restoreSavedPosition(float duration, bool enabledDuring, bool enabledAfter, bool recursive, float delay,
                                  std::function<void()> callback) {
    // The enabled steps are instant actions, so they act on the frame the sequence reaches them.
    node_->runAction(engine::Sequence::create({
        engine::CallFunc::create([this, enabledDuring, recursive] { setEnabled(enabledDuring, recursive); }),
        engine::DelayTime::create(delay),
        engine::MoveTo::create(duration, savedPosition_),
        engine::CallFunc::create([this, enabledAfter, recursive] { setEnabled(enabledAfter, recursive); }),
        engine::CallFunc::create([callback] {
            // The callback runs after the enabled state has been set, so it sees the final state.
            // The saved position is read when the sequence is built; saving a new one later does
            // not redirect a move already queued.
            if (callback) {
                callback();
            }
        }),
    }));
}

void KZBase::saveCurrentScale() {
    savedScaleX_ = node_->getScaleX();
    savedScaleY_ = node_->getScaleY();
}

void KZBase::restoreSavedScale(float duration) {
    if (duration > 0.0f) {
        node_->runAction(engine::ScaleTo::create(duration, savedScaleX_, savedScaleY_));
    } else {
        node_->setScaleX(savedScaleX_);
        node_->setScaleY(savedScaleY_);
    }
}

void KZBase::saveCurrentRotation() {
    // Only the X skew is kept, which stands for the whole rotation when both skews are equal.
    savedRotation_ = node_->getRotationSkewX();
}

void KZBase::restoreSavedRotation(float duration) {
    if (duration > 0.0f) {
        node_->runAction(engine::RotateTo::create(duration, savedRotation_));
    } else {
        node_->setRotation(savedRotation_);
    }
}

void KZBase::saveCurrentZOrder() {
    savedZOrder_ = node_->getLocalZOrder();
}
void KZBase::restoreSavedZOrder() {
    node_->setLocalZOrder(savedZOrder_);
}
void KZBase::saveCurrentGlobalZOrder() {
    savedGlobalZOrder_ = static_cast<int>(node_->getGlobalZOrder());
}
void KZBase::restoreSavedGlobalZOrder() {
    node_->setGlobalZOrder(static_cast<float>(savedGlobalZOrder_));
}
void KZBase::saveCurrentVisible() {
    savedVisible_ = node_->isVisible();
}
void KZBase::restoreSavedVisible() {
    node_->setVisible(savedVisible_);
}
void KZBase::saveCurrentOpacity() {
    savedOpacity_ = node_->getOpacity();
}

void KZBase::restoreSavedOpacity(float duration) {
    if (duration > 0.0f) {
        node_->runAction(engine::FadeTo::create(duration, savedOpacity_));
    } else {
        node_->setOpacity(savedOpacity_);
    }
}

void KZBase::saveCurrentEnabled(bool recursive) {
    savedEnabled_ = isEnabled();
    if (!recursive) {
        return;
    }
    for (Node* child : std::vector<Node*>(node_->getChildren())) {
        if (KZBase* base = convertToKZBase(child)) {
            base->saveCurrentEnabled(true);
        }
    }
}

void KZBase::restoreSavedEnabled(bool recursive) {
    // Each node restores its own saved flag, so children that were disabled when saved stay
    // disabled. Call saveCurrentEnabled(true) beforehand if the children are to be restored as
    // well.
    setEnabled(savedEnabled_, false);
    if (!recursive) {
        return;
    }
    for (Node* child : std::vector<Node*>(node_->getChildren())) {
        if (KZBase* base = convertToKZBase(child)) {
            base->restoreSavedEnabled(true);
        }
    }
}

void KZBase::setSavedEnabled(bool value, bool recursive) {
    savedEnabled_ = value;
    if (!recursive) {
        return;
    }
    for (Node* child : node_->getChildren()) {
        if (KZBase* base = convertToKZBase(child)) {
            base->savedEnabled_ = value;
        }
    }
}

void KZBase::saveCurrentProperties() {
    saveCurrentPosition();
    saveCurrentRotation();
    saveCurrentScale();
    saveCurrentZOrder();
    saveCurrentGlobalZOrder();
    saveCurrentVisible();
    // Not recursive: the snapshot covers this node alone, and the children's saved flags stay as
    // they were.
    saveCurrentEnabled(false);
    saveCurrentOpacity();
}

// -- action helpers ------------------------------------------------------------------------------------------

void KZBase::runActionMoveTo(float duration, const Vec2& position, float delay) {
    if (delay > 0.0f) {
        node_->runAction(
            engine::Sequence::create({engine::DelayTime::create(delay), engine::MoveTo::create(duration, position)}));
    } else {
        node_->runAction(engine::MoveTo::create(duration, position));
    }
}

// The current position is the destination. From (100, 100) with offset (-50, 0) the node waits
// hidden at (50, 100), appears after the delay and slides to (100, 100).
void KZBase::runActionMoveIn(float duration, const Vec2& offset, float delay) {
    const Vec2 start = node_->getPosition();
    node_->setPosition(start + offset);
    node_->setVisible(false);
    node_->runAction(engine::Sequence::create(
        {engine::DelayTime::create(delay), engine::Show::create(), engine::MoveTo::create(duration, start)}));
}

// The node is hidden before it jumps back to its starting position, so the jump is not seen and
// the node can be shown again in its old place.
void KZBase::runActionMoveOut(float duration, const Vec2& offset, float delay) {
    const Vec2 start = node_->getPosition();
    node_->runAction(
        engine::Sequence::create({engine::DelayTime::create(delay), engine::MoveTo::create(duration, start + offset),
                                  engine::Hide::create(), engine::MoveTo::create(0.0f, start)}));
}

void KZBase::runActionDelayRemoveSelf(float delay) {
    node_->runAction(engine::Sequence::create({engine::DelayTime::create(delay), engine::RemoveSelf::create(true)}));
}

void KZBase::runActionDelay(float delay, std::function<void()> callback) {
    node_->runAction(
        engine::Sequence::create({engine::DelayTime::create(delay), engine::CallFunc::create(std::move(callback))}));
}

void KZBase::runActionRepeat(float delay, unsigned times, std::function<void()> callback) {
    auto* step =
        engine::Sequence::create({engine::DelayTime::create(delay), engine::CallFunc::create(std::move(callback))});
    node_->runAction(engine::Repeat::create(step, times));
}

void KZBase::runActionRepeatForever(float delay, std::function<void()> callback) {
    auto* step =
        engine::Sequence::create({engine::DelayTime::create(delay), engine::CallFunc::create(std::move(callback))});
    node_->runAction(engine::RepeatForever::create(step));
}

void KZBase::runActionFadeIn(float duration, float delay, bool show, int depth, bool stopActions) {
    setOpacityAndChildren(0);
    runActionFadeTo(duration, 255, delay, show, depth, stopActions);
}

void KZBase::runActionFadeInCurrentOpacity(float duration, float delay, bool show, int depth, bool stopActions) {
    runActionFadeTo(duration, -1, delay, show, depth, stopActions);
}

void KZBase::runActionFadeInSavedOpacity(float duration, float delay, bool show, int depth, bool stopActions) {
    runActionFadeTo(duration, -2, delay, show, depth, stopActions);
}

// Opacity also carries codes: -1 fades from 0 up to the current value and -2 from 0 up to the
// saved one. Other negative values fade from 0 to their low byte, so -56 ends at 200. From 0
// upwards the fade starts at the present opacity, and targets above 255 are cut to 255.
void KZBase::fadeNodeTo(Node* node, float duration, int opacity, float delay, bool show, bool stopActions,
                        bool plainChild) {
    if (stopActions) {
        node->stopAllActions();
    }
    int target = opacity;
    if (opacity == -1) {
        // Read before the opacity is set to 0, or the target would be 0 too.
        target = node->getOpacity();
        node->setOpacity(0);
    } else if (opacity == -2) {
        // savedOpacity_ belongs to this object's node; a plain child has no saved value and goes
        // to full opacity.
        target = plainChild ? 255 : savedOpacity_;
        node->setOpacity(0);
    } else if (opacity < 0) {
        node->setOpacity(0);
        target = opacity & 0xff;
    }
    target = std::min(target, 255);
    // A delay of zero stands in when nothing is to be shown, so the sequence has the same three
    // steps in both cases.
    engine::FiniteTimeAction* showStep =
        show ? static_cast<engine::FiniteTimeAction*>(engine::Show::create()) : engine::DelayTime::create(0.0f);
    node->runAction(engine::Sequence::create(
        {engine::DelayTime::create(delay), showStep, engine::FadeTo::create(duration, static_cast<uint8_t>(target))}));
}

// Fades this node and, unless its opacity cascades, its children too. The depth limits showing,
// not fading: with depth 1 hidden children are shown but grandchildren are not, although those
// fade as well.
void KZBase::runActionFadeTo(float duration, int opacity, float delay, bool show, int depth, bool stopActions) {
    auto* layer = dynamic_cast<KZLayer*>(node_);
    // A layer that does not cascade is not faded itself; it is just made visible after the delay,
    // and its children carry the fade.
    if (layer != nullptr && !node_->isCascadeOpacityEnabled()) {
        if (show && !node_->isVisible()) {
            node_->runAction(engine::Sequence::create({engine::DelayTime::create(delay), engine::Show::create()}));
        }
    } else {
        fadeNodeTo(node_, duration, opacity, delay, show, stopActions, false);
    }
    if (node_->isCascadeOpacityEnabled()) {
        return;
    }
    for (Node* child : std::vector<Node*>(node_->getChildren())) {
        if (KZBase* base = convertToKZBase(child)) {
            base->runActionFadeTo(duration, opacity, delay, show && depth > 0, depth - 1, stopActions);
        } else {
            fadeNodeTo(child, duration, opacity, delay, show && depth > 0, stopActions, true);
        }
    }
}

void KZBase::fadeNodeOut(Node* node, float duration, float delay, bool hide, bool stopActions) {
    if (stopActions) {
        node->stopAllActions();
    }
    engine::FiniteTimeAction* hideStep =
        hide ? static_cast<engine::FiniteTimeAction*>(engine::Hide::create()) : engine::DelayTime::create(0.0f);
    node->runAction(
        engine::Sequence::create({engine::DelayTime::create(delay), engine::FadeOut::create(duration), hideStep}));
}

void KZBase::runActionFadeOut(float duration, float delay, bool hide, int depth, bool stopActions) {
    auto* layer = dynamic_cast<KZLayer*>(node_);
    if (layer != nullptr && !node_->isCascadeOpacityEnabled()) {
        if (hide) {
            // The layer waits for the delay plus the duration, as hiding it earlier would cut off
            // the fade of its children.
            node_->runAction(
                engine::Sequence::create({engine::DelayTime::create(delay + duration), engine::Hide::create()}));
        }
    } else {
        fadeNodeOut(node_, duration, delay, hide, stopActions);
    }
    if (node_->isCascadeOpacityEnabled()) {
        return;
    }
    for (Node* child : std::vector<Node*>(node_->getChildren())) {
        if (KZBase* base = convertToKZBase(child)) {
            base->runActionFadeOut(duration, delay, hide && depth >= 1, depth - 1, stopActions);
        } else if (child->isVisible()) {
            fadeNodeOut(child, duration, delay, hide, stopActions);
        }
    }
}

// -- geometry helpers ----------------------------------------------------------------------------------------

void KZBase::setPositionWorld(const Vec2& world) {
    // Without a parent nothing happens, since there is no space to convert the point into.
    if (Node* parent = node_->getParent()) {
        node_->setPosition(parent->convertToNodeSpace(world));
    }
}

void KZBase::setPositionFromNode(Node* other) {
    if (other == nullptr || other->getParent() == nullptr) {
        return;
    }
    setPositionWorld(other->getParent()->convertToWorldSpace(other->getPosition()));
}

Vec2 KZBase::getPositionWorld() const {
    Node* parent = node_->getParent();
    return parent != nullptr ? parent->convertToWorldSpace(node_->getPosition()) : node_->getPosition();
}

Vec2 KZBase::getPositionInNode(Node* node) const {
    const Vec2 world = getPositionWorld();
    return node != nullptr ? node->convertToNodeSpace(world) : world;
}

// Gives the position this node would need, in its own parent's space, to lie on the other node.
// followStep() uses it for each step.
Vec2 KZBase::getPositionFromNode(Node* other) const {
    if (other == nullptr) {
        return {};
    }
    Node* otherParent = other->getParent();
    const Vec2 world =
        otherParent != nullptr ? otherParent->convertToWorldSpace(other->getPosition()) : other->getPosition();
    Node* parent = node_->getParent();
    return parent != nullptr ? parent->convertToNodeSpace(world) : world;
}

// Gives the scale this node needs to appear as large as the other one. With the other at 3 in
// world terms and this node's parent at 2, the result is 1.5. A parent scale of 0 on an axis skips
// the division.
Vec2 KZBase::getScaleFromNode(Node* other) const {
    const Vec2 o = detail::nodeToWorldScale(other);
    const Vec2 p = detail::nodeToWorldScale(node_->getParent());
    return {p.x != 0.0f ? o.x / p.x : o.x, p.y != 0.0f ? o.y / p.y : o.y};
}

Vec2 KZBase::getScaleInNode(Node* node) const {
    const Vec2 s = detail::nodeToWorldScale(node_);
    const Vec2 n = detail::nodeToWorldScale(node);
    return {n.x != 0.0f ? s.x / n.x : s.x, n.y != 0.0f ? s.y / n.y : s.y};
}

float KZBase::getRotationFromNode(Node* other) const {
    return getRotationFromNodeXY(other).x;
}

Vec2 KZBase::getRotationFromNodeXY(Node* other) const {
    // The parent's rotation is already applied to this node, so it is taken off: the other node at
    // 90 and the parent at 30 leave 60.
    return detail::nodeToWorldRotationXY(other) - detail::nodeToWorldRotationXY(node_->getParent());
}

float KZBase::getRotationInNode(Node* node) const {
    return getRotationInNodeXY(node).x;
}

Vec2 KZBase::getRotationInNodeXY(Node* node) const {
    return detail::nodeToWorldRotationXY(node_) - detail::nodeToWorldRotationXY(node);
}

// -- following -----------------------------------------------------------------------------------------------

void KZBase::followNode(Node* node, const Vec2& offset, bool followScale, bool followRotation) {
    followOffset_ = offset;
    followScale_ = followScale;
    followRotation_ = followRotation;
    if (node == nullptr) {
        followed_ = nullptr;
        followedWeak_ = nullptr;
        node_->unschedule("KZBaseFollow");
        return;
    }
    followed_ = node;
    followedWeak_ = node;
    if (!node_->isScheduled("KZBaseFollow")) {
        node_->schedule([this](float) { followStep(); }, "KZBaseFollow", 0.0f);
    }
}

void KZBase::followStep() {
    // When the weak pointer gives null, the target no longer exists, so the step clears its record
    // and removes itself from the scheduler.
    Node* followed = followedWeak_.get();
    if (followed == nullptr) {
        followed_ = nullptr;
        node_->unschedule("KZBaseFollow");
        return;
    }
    // The step stays scheduled while either node is off the scene and resumes once both run again.
    if (!followed->isRunning() || !node_->isRunning()) {
        return;
    }
    const Vec2 target = getPositionFromNode(followed) + followOffset_;
    // Values are compared before they are set, so a target at rest causes no setter calls.
    if (target != node_->getPosition()) {
        node_->setPosition(target);
    }
    if (followScale_) {
        const Vec2 s = getScaleFromNode(followed);
        if (s.x != node_->getScaleX() || s.y != node_->getScaleY()) {
            node_->setScale(s.x, s.y);
        }
    }
    if (followRotation_) {
        const Vec2 r = getRotationFromNodeXY(followed);
        if (r.x != node_->getRotationSkewX()) {
            node_->setRotationSkewX(r.x);
        }
        if (r.y != node_->getRotationSkewY()) {
            node_->setRotationSkewY(r.y);
        }
    }
}

// -- cloning -------------------------------------------------------------------------------------------------

KZBase* KZBase::cloneToNode(Node* target, int zOrder, bool copyTouchSettings, bool clonePlainChildren) {
    // The clone keeps its look under another parent because position, rotation and scale are
    // recomputed for the target's space. With a null target the clone is returned without being
    // attached.
    KZBase* c = clone(copyTouchSettings, clonePlainChildren);
    if (c == nullptr || target == nullptr) {
        return c;
    }
    Node* n = c->nodeInstance();
    n->setPosition(getPositionInNode(target));
    n->setRotation(getRotationInNode(target));
    const Vec2 s = getScaleInNode(target);
    n->setScale(s.x, s.y);
    target->addChild(n, zOrder == kOwnZOrder ? node_->getLocalZOrder() : zOrder);
    return c;
}

namespace {

void copyPlainBasics(Node* from, Node* to) {
    to->setPosition(from->getPosition());
    to->setScale(from->getScaleX(), from->getScaleY());
    to->setRotationSkewX(from->getRotationSkewX());
    to->setRotationSkewY(from->getRotationSkewY());
    to->setVisible(from->isVisible());
    to->setAnchorPoint(from->getAnchorPoint());
}

// Makes a bare copy of a known engine node and returns null for other kinds, which cloneSubNodes()
// then leaves out. The children of a plain node are not copied.
Node* clonePlain(Node* child) {
    if (auto* s = dynamic_cast<engine::Sprite*>(child)) {
        engine::Sprite* c =
            engine::Sprite::createWithTexture(s->getTexture(), s->getTextureRect(), s->isTextureRectRotated());
        if (c != nullptr) {
            c->setBlendFunc(s->getBlendFunc());
        }
        return c;
    }
    // Tested before the plain colour layer: a gradient that also passes that later cast would
    // otherwise be copied as a single flat colour.
    if (auto* g = dynamic_cast<engine::LayerGradient*>(child)) {
        const engine::Color3B s = g->getStartColor(), e = g->getEndColor();
        engine::LayerGradient* c =
            engine::LayerGradient::create(engine::Color4B(s.r, s.g, s.b, g->getStartOpacity()),
                                          engine::Color4B(e.r, e.g, e.b, g->getEndOpacity()), g->getVector());
        c->setContentSize(g->getContentSize());
        c->setOpacity(g->getOpacity());
        return c;
    }
    if (auto* l = dynamic_cast<engine::LayerColor*>(child)) {
        const engine::Color3B col = l->getColor();
        return engine::LayerColor::create(engine::Color4B(col.r, col.g, col.b, l->getOpacity()),
                                          l->getContentSize().width, l->getContentSize().height);
    }
    if (auto* nine = dynamic_cast<engine::Scale9Sprite*>(child)) {
        auto* c = new engine::Scale9Sprite();
        c->initWithTexture(nine->getTexture(), nine->getTextureRect(), nine->getCapInsets());
        // The object comes from a bare new, so its first reference is handed to the autorelease
        // pool; the later addChild() is what keeps it.
        c->autorelease();
        c->setContentSize(nine->getContentSize());
        c->setScale9Enabled(nine->isScale9Enabled());
        return c;
    }
    return nullptr;
}

}  // namespace

void KZBase::cloneSubNodes(Node* source, Node* target, bool copyTouchSettings, bool clonePlainChildren) {
    if (source == nullptr || target == nullptr) {
        return;
    }
    // KZBase children copy themselves through their virtual clone(), while plain ones go through
    // clonePlain() if asked for. Draw order and tag are passed on in both cases.
    for (Node* child : std::vector<Node*>(source->getChildren())) {
        if (KZBase* base = convertToKZBase(child)) {
            if (KZBase* c = base->clone(copyTouchSettings, clonePlainChildren)) {
                target->addChild(c->nodeInstance(), child->getLocalZOrder(), child->getTag());
            }
        } else if (clonePlainChildren) {
            if (Node* c = clonePlain(child)) {
                copyPlainBasics(child, c);
                target->addChild(c, child->getLocalZOrder(), child->getTag());
            }
        }
    }
}

void KZBase::copyProperties(KZBase* source, KZBase* target, bool copyTouchSettings) {
    if (source == nullptr || target == nullptr) {
        return;
    }
    Node* s = source->nodeInstance();
    Node* t = target->nodeInstance();
    if (copyTouchSettings) {
        // The callbacks are assigned directly and not through their setters, which would derive
        // the click and move flags from them; those flags are copied from the source further down.
        target->onTouchAble_ = source->onTouchAble_;
        target->onClick_ = source->onClick_;
        target->onDoubleClick_ = source->onDoubleClick_;
        target->onMoveEnded_ = source->onMoveEnded_;
        target->onTouchEnded_ = source->onTouchEnded_;
        target->onMoving_ = source->onMoving_;
        target->onWillMoveTo_ = source->onWillMoveTo_;
    }
    t->setScale(s->getScaleX(), s->getScaleY());
    t->setRotationSkewX(s->getRotationSkewX());
    t->setRotationSkewY(s->getRotationSkewY());
    t->setAnchorPoint(s->getAnchorPoint());
    t->setPosition(s->getPosition());
    t->setVisible(s->isVisible());
    t->setName(s->getName());
    if (copyTouchSettings) {
        target->setMoveAble(source->moveAble_);
        target->horizontalMove_ = source->horizontalMove_;
        target->verticalMove_ = source->verticalMove_;
        target->setClickAble(source->clickAble_);
        target->setTouchPriority(source->touchPriority_);
        target->setTouchSwallowsTouches(source->swallow_);
        target->moveEffect_ = source->moveEffect_;
        target->clickEffect_ = source->clickEffect_;
        target->effectColor_ = source->effectColor_;
        target->effectOpacity_ = source->effectOpacity_;
        target->effectColorEnabled_ = source->effectColorEnabled_;
        target->effectOpacityEnabled_ = source->effectOpacityEnabled_;
    }
    if (source->hasCustomTouchRect_) {
        target->setCustomizeTouchRect(source->customTouchRect_, source->customTouchRectInNode_);
    }
    // The suffix and the effect settings have to be in place before setIsSelected(), which applies
    // the look from them right away.
    target->setSelectedSpriteSuffix(source->selectedSpriteSuffix_.c_str(), source->selectedSpriteFileName_.c_str(),
                                    false);
    target->setIsSelected(source->selected_);
    if (copyTouchSettings) {
        target->setZoomAble(source->zoomAble_, source->pinchAtCentre_);
        target->zoomMin_ = source->zoomMin_;
        target->zoomMax_ = source->zoomMax_;
        target->setRotateAble(source->rotateAble_, source->pinchAtCentre_);
        // Copied after setIsSelected(), so the source's selection callback is not fired for the
        // target while it is being set up.
        target->onSelected_ = source->onSelected_;
    }
    target->setEnabled(source->enabled_, false);
    target->invisibleTouchAble_ = source->invisibleTouchAble_;
    target->relativeMove_ = source->relativeMove_;
    target->userTag_ = source->userTag_;
}

}  // namespace framework
