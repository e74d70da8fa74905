#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/director/Event.h"
#include "engine/director/EventListener.h"

namespace engine {

/// Delivers touches, keys and custom events to the registered listeners. Main thread only; the director owns one
/// and feeds it the queued platform input once per frame.
///
/// Order for touches and keys: listeners with a fixed priority below 0 first (ascending), then the scene-graph
/// listeners front-most first, then fixed priorities above 0 (ascending); equal priorities, and several listeners
/// on one node, go in the order they were registered. Front-most: the higher global z order first, then the node
/// drawn later first (the reverse of the drawing order: a child before its parent unless the child's local z is
/// negative, a later sibling before an earlier one). Visibility is not checked. Custom events reach their
/// listeners in the order they were registered, whatever their priority.
///
/// Touches: for each touch of the event, the one-by-one listeners in order. At began, a listener claims the touch
/// by answering true; a claiming listener that swallows ends the walk for that touch. Moved, ended and cancelled
/// go only to the listeners that claimed the touch, in the same order, and a swallowing claimer again ends the
/// walk. The touches that no swallowing listener took then go, together, to the all-at-once listeners. A claim
/// ends with the touch's ended or cancelled.
///
/// Skipped: listeners that are disabled, paused, or tied to a node that is not running (entering the stage resumes
/// them; a destroyed node drops them). Event::stopPropagation() ends the dispatch after the current listener.
///
/// Changing the listeners during a dispatch (the one rule): additions and removals change the lists only when the
/// outermost dispatch has finished, so every listener that was registered when the dispatch began is considered
/// once, and a listener added meanwhile (also one removed and added again) first hears the next event, custom
/// ones after those registered before it. One exception keeps callbacks safe: a
/// listener removed during a dispatch is not called again, not even later in that same dispatch. Listeners stay
/// retained until the dispatch returns, so a callback may remove its own listener, or its node, and return safely.
class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    /// Registers the listener (retained) tied to a node: front-most nodes hear touches and keys first. Returns
    /// false, with an assertion report, for a null listener or node, an unavailable or already registered listener.
    bool addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    /// Registers the listener (retained) with a fixed priority; 0 is reserved for the scene graph and refused.
    bool addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    /// Registers a custom-event listener with fixed priority 1 and returns it (owned by the dispatcher; null when
    /// the name is empty or the callback unset).
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                std::function<void(EventCustom*)> callback);

    /// Unregisters the listener (null or unknown ones are ignored).
    void removeEventListener(EventListener* listener);
    void removeEventListenersForType(EventListener::Type type);
    /// The scene-graph listeners of the node (and of its descendants when recursive).
    void removeEventListenersForTarget(const Node* node, bool recursive = false);
    void removeCustomEventListeners(const std::string& eventName);
    void removeAllEventListeners();

    /// Changes a fixed-priority listener's priority (not 0; scene-graph listeners are left as they are).
    void setPriority(EventListener* listener, int fixedPriority);
    /// Pauses / resumes the scene-graph listeners of the node (and its descendants when recursive).
    void pauseEventListenersForTarget(const Node* node, bool recursive = false);
    void resumeEventListenersForTarget(const Node* node, bool recursive = false);

    /// A disabled dispatcher drops every event (the touches that end meanwhile lose their claims all the same).
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    /// Delivers the event (touch, keyboard or custom) as described above.
    void dispatchEvent(Event* event);
    /// A custom event with an opaque pointer (not owned, may be null).
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);
    /// A custom event carrying a text.
    void dispatchCustomEventWithText(const std::string& eventName, const std::string& text);

    bool isDispatching() const { return dispatchDepth_ > 0; }
    /// Registered listeners of the type (of the name for custom events), counting pending additions.
    size_t getListenerCount(EventListener::Type type, const std::string& eventName = {}) const;
    bool hasEventListener(EventListener::Type type, const std::string& eventName = {}) const {
        return getListenerCount(type, eventName) > 0;
    }

private:
    struct PathStep {
        const Node* node;
        int z;
        uint64_t arrival;
        bool operator==(const PathStep& o) const { return node == o.node && z == o.z && arrival == o.arrival; }
    };
    struct SceneOrder {
        // Inputs of the last sort, compared on every dispatch to tell whether the order still holds.
        std::vector<EventListener*> listeners;
        std::vector<float> globalZ;
        std::vector<uint32_t> pathBegin;
        std::vector<PathStep> paths;
        // The result: indices into `listeners`, front-most first.
        std::vector<uint32_t> sorted;
    };
    struct List {
        std::vector<RefPtr<EventListener>> listeners;  // registration order
        std::vector<EventListener*> fixedSorted;       // by (priority, registration)
        bool fixedDirty = true;
        SceneOrder scene;
        SceneOrder scratch;
        bool needsSweep = false;
    };

    bool addListener(EventListener* listener, Node* node, int fixedPriority);
    List* listFor(EventListener::Type type, const std::string& eventName, bool create);
    List* listFor(const EventListener* listener, bool create);
    const List* listFor(EventListener::Type type, const std::string& eventName) const;
    void unregister(EventListener* listener);
    void forEachList(const std::function<void(List&)>& fn);
    void forTarget(const Node* node, bool recursive, const std::function<void(EventListener*)>& fn);
    /// Unregisters a scene-graph listener whose node was destroyed; true when it did.
    bool dropIfNodeGone(List& list, EventListener& listener);
    void sweep(List& list);
    void finishDispatch();

    /// The listeners of the list in dispatch order (retained for the length of the dispatch).
    std::vector<RefPtr<EventListener>> ordered(List& list);
    void updateSceneOrder(List& list);
    std::vector<RefPtr<EventListener>> claimersOf(const std::vector<Touch*>& touches);
    void dispatchTouch(EventTouch& event);
    /// An ended or cancelled event's touches are no longer claimed by anyone.
    void endClaims(const EventTouch& event);
    void dispatchKeyboard(EventKeyboard& event);
    void dispatchCustom(EventCustom& event);

    List touchOneByOne_;
    List touchAllAtOnce_;
    List keyboard_;
    std::unordered_map<std::string, List> custom_;
    std::vector<RefPtr<EventListener>> pendingAdds_;
    int dispatchDepth_ = 0;
    uint64_t nextOrder_ = 0;
    bool enabled_ = true;
};

}  // namespace engine
