#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/WeakPtr.h"
#include "engine/director/Event.h"
#include "engine/scene/Node.h"

namespace engine {

class Touch;

/// A receiver of events, registered with the EventDispatcher (which retains it while registered). The callbacks are
/// plain function objects set by the owner; an empty one is simply not called.
///
/// A listener registered with scene-graph priority is tied to a node, held weakly: while the node is not running
/// (not on stage) the listener is paused and skipped, it takes part again once the node enters, and it is dropped
/// when the node is destroyed.
class EventListener : public Ref {
public:
    enum class Type { TOUCH_ONE_BY_ONE, TOUCH_ALL_AT_ONCE, KEYBOARD, CUSTOM };

    Type getType() const { return type_; }
    /// False when the listener lacks what it needs to be registered (a one-by-one listener without a began
    /// callback, a custom listener without a name or callback).
    virtual bool checkAvailable() const = 0;
    /// A new autoreleased listener with the same settings and callbacks (not registered).
    virtual EventListener* clone() const = 0;

    /// A disabled listener stays registered but receives nothing.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    /// True from registration until removal (removal takes effect at once for this flag).
    bool isRegistered() const { return registered_; }
    /// The node of a scene-graph listener (null for fixed priority, or once the node is gone).
    Node* getAssociatedNode() const { return node_.get(); }
    /// 0 for scene-graph priority.
    int getFixedPriority() const { return fixedPriority_; }
    /// Paused by EventDispatcher::pauseEventListenersForTarget (a node that is not running pauses it too).
    bool isPaused() const { return paused_; }

protected:
    explicit EventListener(Type type) : type_(type) {}
    void copySettingsTo(EventListener& other) const { other.enabled_ = enabled_; }

private:
    friend class EventDispatcher;
    /// Registered, enabled, not paused, and (for a scene-graph listener) its node alive and running.
    bool canReceive() const;

    Type type_;
    bool enabled_ = true;
    bool registered_ = false;
    bool listed_ = false;   // present in one of the dispatcher's lists (removal may lag behind during a dispatch)
    bool pending_ = false;  // added during a dispatch: silent until that dispatch is over
    bool paused_ = false;
    bool sceneGraph_ = false;
    int fixedPriority_ = 0;
    uint64_t order_ = 0;  // registration order, breaks priority ties
    WeakPtr<Node> node_;
    const Node* nodeKey_ = nullptr;  // the node's address, kept for removal by target after it is gone
};

/// Each touch on its own: a listener claims a touch by answering true to began; only the claimer then gets the
/// touch's moved, ended and cancelled. A claiming listener that swallows keeps the touch from every listener
/// after it.
class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();
    EventListenerTouchOneByOne() : EventListener(Type::TOUCH_ONE_BY_ONE) {}

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }
    /// Touches this listener claimed and that have not ended yet.
    const std::vector<Touch*>& getClaimedTouches() const { return claimed_; }

    bool checkAvailable() const override;
    EventListenerTouchOneByOne* clone() const override;

private:
    friend class EventDispatcher;
    bool claims(const Touch* touch) const;
    void dropClaim(const Touch* touch);

    bool swallow_ = false;
    std::vector<Touch*> claimed_;
};

/// Every touch that no swallowing one-by-one listener claimed, all touches of one event together.
class EventListenerTouchAllAtOnce : public EventListener {
public:
    static EventListenerTouchAllAtOnce* create();
    EventListenerTouchAllAtOnce() : EventListener(Type::TOUCH_ALL_AT_ONCE) {}

    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesBegan;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesMoved;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesEnded;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesCancelled;

    bool checkAvailable() const override;
    EventListenerTouchAllAtOnce* clone() const override;
};

/// Key presses and releases (the back and menu keys among them).
class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();
    EventListenerKeyboard() : EventListener(Type::KEYBOARD) {}

    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;

    bool checkAvailable() const override;
    EventListenerKeyboard* clone() const override;
};

/// Custom events of one name.
class EventListenerCustom : public EventListener {
public:
    /// Autoreleased; the callback gets the EventCustom that was dispatched.
    static EventListenerCustom* create(const std::string& eventName, std::function<void(EventCustom*)> callback);
    EventListenerCustom(std::string eventName, std::function<void(EventCustom*)> callback)
        : EventListener(Type::CUSTOM), eventName_(std::move(eventName)), callback_(std::move(callback)) {}

    const std::string& getEventName() const { return eventName_; }

    bool checkAvailable() const override;
    EventListenerCustom* clone() const override;

protected:
    /// Subclasses may look at the event before (or instead of) the callback.
    virtual void onEvent(EventCustom* event);

private:
    friend class EventDispatcher;
    std::string eventName_;
    std::function<void(EventCustom*)> callback_;
};

}  // namespace engine
