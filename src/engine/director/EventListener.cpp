/*
 * Makes and copies the listeners of each kind and decides whether one may be called right now. The
 * create functions hand out autoreleased objects; clone builds on create and then carries over the
 * enabled flag and the callbacks, while registration, pause and node stay behind with the
 * original. EventDispatcher, a friend, reads that state through canReceive and looks up and drops
 * touch claims with the two helpers below.
 */
#include "engine/director/EventListener.h"

#include <algorithm>

namespace engine {

namespace {
// The caller gets no reference of its own: a listener neither registered nor retained goes when
// the pool drains.
template <typename T>
T* autoreleased(T* listener) {
    listener->autorelease();
    return listener;
}
}  // namespace

// A listener removed during a dispatch may still sit in the dispatcher's list, so registered_ is
// what stops it; pending_ holds back one added meanwhile.
bool EventListener::canReceive() const {
    if (!registered_ || !enabled_ || paused_ || pending_) {
        return false;
    }
    // Fixed-priority listeners have no node, so they must leave here before a null node is read as
    // a destroyed one.
    if (!sceneGraph_) {
        return true;
    }
    const Node* node = node_.get();
    return node != nullptr && node->isRunning();
}

// -- one by one ------------------------------------------------------------------------------------------------

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return autoreleased(new EventListenerTouchOneByOne());
}

bool EventListenerTouchOneByOne::checkAvailable() const {
    return static_cast<bool>(onTouchBegan);
}

// Claims are not copied: the clone starts with none, even while the original holds a touch.
EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() const {
    auto* copy = create();
    copySettingsTo(*copy);
    copy->onTouchBegan = onTouchBegan;
    copy->onTouchMoved = onTouchMoved;
    copy->onTouchEnded = onTouchEnded;
    copy->onTouchCancelled = onTouchCancelled;
    copy->swallow_ = swallow_;
    return copy;
}

// Touches are matched by address, so a claim is found only through the same Touch object.
bool EventListenerTouchOneByOne::claims(const Touch* touch) const {
    return std::find(claimed_.begin(), claimed_.end(), touch) != claimed_.end();
}

void EventListenerTouchOneByOne::dropClaim(const Touch* touch) {
    auto it = std::find(claimed_.begin(), claimed_.end(), touch);
    if (it != claimed_.end()) {
        claimed_.erase(it);
    }
}

// -- all at once -----------------------------------------------------------------------------------------------

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    return autoreleased(new EventListenerTouchAllAtOnce());
}

bool EventListenerTouchAllAtOnce::checkAvailable() const {
    return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() const {
    auto* copy = create();
    copySettingsTo(*copy);
    copy->onTouchesBegan = onTouchesBegan;
    copy->onTouchesMoved = onTouchesMoved;
    copy->onTouchesEnded = onTouchesEnded;
    copy->onTouchesCancelled = onTouchesCancelled;
    return copy;
}

// -- keyboard --------------------------------------------------------------------------------------------------

EventListenerKeyboard* EventListenerKeyboard::create() {
    return autoreleased(new EventListenerKeyboard());
}

bool EventListenerKeyboard::checkAvailable() const {
    return onKeyPressed || onKeyReleased;
}

EventListenerKeyboard* EventListenerKeyboard::clone() const {
    auto* copy = create();
    copySettingsTo(*copy);
    copy->onKeyPressed = onKeyPressed;
    copy->onKeyReleased = onKeyReleased;
    return copy;
}

// -- custom ----------------------------------------------------------------------------------------------------

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 std::function<void(EventCustom*)> callback) {
    return autoreleased(new EventListenerCustom(eventName, std::move(callback)));
}

bool EventListenerCustom::checkAvailable() const {
    return !eventName_.empty() && static_cast<bool>(callback_);
}

// A subclass needs its own clone, or its copies are plain EventListenerCustom objects without its
// onEvent.
EventListenerCustom* EventListenerCustom::clone() const {
    auto* copy = create(eventName_, callback_);
    copySettingsTo(*copy);
    return copy;
}

void EventListenerCustom::onEvent(EventCustom* event) {
    if (callback_) {
        callback_(event);
    }
}

}  // namespace engine
