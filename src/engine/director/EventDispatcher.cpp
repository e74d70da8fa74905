/*
 * Delivers events to registered listeners while letting their callbacks add, remove and pause
 * listeners in the middle of a dispatch. Listeners sit in one list per touch or keyboard kind and
 * one per custom event name; a dispatch takes an ordered snapshot of the matching list and calls
 * the entries that can still receive. dispatchDepth_ decides when changes take hold: above zero,
 * additions wait in pendingAdds_ and removals only set flags, and both are applied once the
 * outermost dispatch returns. A one-by-one touch listener that accepts a began claims that touch,
 * and the later phases go to claimers.
 */
#include "engine/director/EventDispatcher.h"

#include <algorithm>
#include <numeric>

#include "engine/base/Log.h"
#include "engine/director/Touch.h"

namespace engine {

namespace {

// A node counts as its own ancestor here, so a recursive target match includes the target itself.
// A null node gives false.
bool hasAncestor(const Node* node, const Node* ancestor) {
    for (const Node* n = node; n != nullptr; n = n->getParent()) {
        if (n == ancestor) {
            return true;
        }
    }
    return false;
}

}  // namespace

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() {
    // Goes through unregister so that a listener someone else still holds is left marked as
    // unregistered and can be added elsewhere.
    removeAllEventListeners();
}

// -- registration ----------------------------------------------------------------------------------------------

bool EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    // addListener reads a null node as "fixed priority", so without this check the listener would
    // end up in the fixed group with priority 0.
    if (!ENGINE_CHECK(node != nullptr, "a scene-graph listener needs a node; use a fixed priority otherwise")) {
        return false;
    }
    return addListener(listener, node, 0);
}

bool EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    // The sign places a fixed listener before (negative) or after (positive) the scene-graph ones;
    // 0 belongs to neither side.
    if (!ENGINE_CHECK(fixedPriority != 0, "fixed priority 0 is the scene graph's; register with a node instead")) {
        return false;
    }
    return addListener(listener, nullptr, fixedPriority);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             std::function<void(EventCustom*)> callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, std::move(callback));
    // Custom lists are called in order of addition, so the 1 does not rank the listener; it only
    // has to be something other than 0.
    return addEventListenerWithFixedPriority(listener, 1) ? listener : nullptr;
}

bool EventDispatcher::addListener(EventListener* listener, Node* node, int fixedPriority) {
    if (!ENGINE_CHECK(listener != nullptr, "null listener; nothing registered")) {
        return false;
    }
    if (!ENGINE_CHECK(!listener->registered_, "listener is registered already; clone() it for a second use")) {
        return false;
    }
    // The checks come before any field is written, so a refused listener is unchanged and can be
    // added once it is complete.
    if (!ENGINE_CHECK(listener->checkAvailable(), "listener lacks its callback (or name); set it before adding")) {
        return false;
    }
    listener->registered_ = true;
    listener->paused_ = false;
    listener->sceneGraph_ = node != nullptr;
    listener->node_ = node;
    // Kept beside node_ for comparison only: forTarget can still match the listener by this key
    // when node_ no longer yields the node.
    listener->nodeKey_ = node;
    listener->fixedPriority_ = fixedPriority;
    // Rises with each registration and breaks ties between equal fixed priorities. A listener
    // removed and added again gets a new number and so goes behind its equals.
    listener->order_ = ++nextOrder_;
    listener->pending_ = dispatchDepth_ > 0;
    // The lists may be in use by a running dispatch, so the addition waits for finishDispatch.
    // registered_ is set already, which makes a second add fail and lets a removal before then
    // find it.
    if (dispatchDepth_ > 0) {
        pendingAdds_.emplace_back(listener);
        return true;
    }
    List* list = listFor(listener, true);
    // A second entry for the same listener would have it called twice for one event.
    if (!listener->listed_) {
        list->listeners.emplace_back(listener);
        listener->listed_ = true;
    }
    // fixedSorted is a cache of raw pointers; the flag makes ordered build it again.
    list->fixedDirty = true;
    return true;
}

// The touch and keyboard kinds have one list each and ignore the name and create. For custom
// events an unknown name gives null unless create is set, so a mere lookup leaves no empty list
// behind.
EventDispatcher::List* EventDispatcher::listFor(EventListener::Type type, const std::string& eventName, bool create) {
    switch (type) {
        case EventListener::Type::TOUCH_ONE_BY_ONE:
            return &touchOneByOne_;
        case EventListener::Type::TOUCH_ALL_AT_ONCE:
            return &touchAllAtOnce_;
        case EventListener::Type::KEYBOARD:
            return &keyboard_;
        case EventListener::Type::CUSTOM:
            break;
    }
    if (create) {
        return &custom_[eventName];
    }
    auto it = custom_.find(eventName);
    return it != custom_.end() ? &it->second : nullptr;
}

EventDispatcher::List* EventDispatcher::listFor(const EventListener* listener, bool create) {
    const std::string* name = nullptr;
    static const std::string kNone;
    if (listener->getType() == EventListener::Type::CUSTOM) {
        name = &static_cast<const EventListenerCustom*>(listener)->getEventName();
    }
    return listFor(listener->getType(), name != nullptr ? *name : kNone, create);
}

const EventDispatcher::List* EventDispatcher::listFor(EventListener::Type type, const std::string& eventName) const {
    // With create false the lookup inserts nothing, so the object is not changed through the cast.
    return const_cast<EventDispatcher*>(this)->listFor(type, eventName, false);
}

// Marks the listener as out at once but erases its list entry only outside a dispatch. Removing a
// listener that is not registered does nothing, so callers may pass the same one twice.
void EventDispatcher::unregister(EventListener* listener) {
    if (!listener->registered_) {
        return;
    }
    listener->registered_ = false;
    listener->pending_ = false;
    if (listener->getType() == EventListener::Type::TOUCH_ONE_BY_ONE) {
        // Claims are touch addresses. Left in place, they would still match if the listener were
        // added again and a later touch had the same address.
        static_cast<EventListenerTouchOneByOne*>(listener)->claimed_.clear();
    }
    // Keeps the listener alive until the lists are consistent again: releasing it may run destructors of the
    // objects its callbacks hold, and those may remove further listeners.
    RefPtr<EventListener> keep(listener);
    // A listener removed and added again within one dispatch is both here and in its list under
    // the old entry, so the search goes on to the list after this.
    auto pending = std::find_if(pendingAdds_.begin(), pendingAdds_.end(),
                                [listener](const RefPtr<EventListener>& l) { return l.get() == listener; });
    if (pending != pendingAdds_.end()) {
        pendingAdds_.erase(pending);
    }
    List* list = listFor(listener, false);
    if (list == nullptr || !listener->listed_) {
        return;
    }
    // fixedSorted may hold a raw pointer to this listener and must be rebuilt before it is read
    // again.
    list->fixedDirty = true;
    // The entry stays until sweep takes it out, and listed_ stays true with it, so that flag
    // always tells whether the list still holds the listener.
    if (dispatchDepth_ > 0) {
        list->needsSweep = true;
        return;
    }
    auto it = std::find_if(list->listeners.begin(), list->listeners.end(),
                           [listener](const RefPtr<EventListener>& l) { return l.get() == listener; });
    if (it != list->listeners.end()) {
        list->listeners.erase(it);
    }
    listener->listed_ = false;
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (listener != nullptr) {
        unregister(listener);
    }
}

// fn runs in the middle of the walk over custom_. The callers only collect, sweep or read there
// and leave the creation of named lists to a later step.
void EventDispatcher::forEachList(const std::function<void(List&)>& fn) {
    fn(touchOneByOne_);
    fn(touchAllAtOnce_);
    fn(keyboard_);
    for (auto& [name, list] : custom_) {
        fn(list);
    }
}

// Collects first, acts after: acting may release listeners and change the lists.
void EventDispatcher::forTarget(const Node* node, bool recursive, const std::function<void(EventListener*)>& fn) {
    if (node == nullptr) {
        return;
    }
    std::vector<RefPtr<EventListener>> matches;
    auto collect = [&](EventListener* l) {
        // Listeners with a fixed priority have no target, and unregistered ones may still be in a
        // list waiting for the sweep.
        if (!l->registered_ || !l->sceneGraph_) {
            return;
        }
        const Node* own = l->node_.get();
        // The key comparison works without a live node; the recursive test has to walk up from the
        // node and so needs one.
        if (l->nodeKey_ == node || (recursive && own != nullptr && hasAncestor(own, node))) {
            matches.emplace_back(l);
        }
    };
    forEachList([&](List& list) {
        for (auto& l : list.listeners) {
            collect(l.get());
        }
    });
    // A listener added again during a dispatch can be matched twice, once in its list and once
    // here. Setting a flag or unregistering twice has no further effect.
    for (auto& l : pendingAdds_) {
        collect(l.get());
    }
    for (auto& l : matches) {
        fn(l.get());
    }
}

void EventDispatcher::removeEventListenersForTarget(const Node* node, bool recursive) {
    forTarget(node, recursive, [this](EventListener* l) { unregister(l); });
}

void EventDispatcher::pauseEventListenersForTarget(const Node* node, bool recursive) {
    // Only the flag changes: the listener keeps its list entry and its order, so resuming does not
    // need a new registration.
    forTarget(node, recursive, [](EventListener* l) { l->paused_ = true; });
}

void EventDispatcher::resumeEventListenersForTarget(const Node* node, bool recursive) {
    forTarget(node, recursive, [](EventListener* l) { l->paused_ = false; });
}

void EventDispatcher::removeEventListenersForType(EventListener::Type type) {
    std::vector<RefPtr<EventListener>> matches;
    forEachList([&](List& list) {
        for (auto& l : list.listeners) {
            if (l->getType() == type) {
                matches.push_back(l);
            }
        }
    });
    for (auto& l : pendingAdds_) {
        if (l->getType() == type) {
            matches.push_back(l);
        }
    }
    for (auto& l : matches) {
        unregister(l.get());
    }
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName) {
    std::vector<RefPtr<EventListener>> matches;
    if (List* list = listFor(EventListener::Type::CUSTOM, eventName, false)) {
        // A copy, because unregister erases from the original list while the loop below runs.
        matches = list->listeners;
    }
    for (auto& l : pendingAdds_) {
        if (l->getType() == EventListener::Type::CUSTOM &&
            static_cast<EventListenerCustom*>(l.get())->getEventName() == eventName) {
            matches.push_back(l);
        }
    }
    for (auto& l : matches) {
        unregister(l.get());
    }
}

void EventDispatcher::removeAllEventListeners() {
    // The copy holds a reference to each listener, so releasing one, along with whatever its
    // callbacks own, cannot destroy another before the loop reaches it.
    std::vector<RefPtr<EventListener>> all = pendingAdds_;
    forEachList([&](List& list) { all.insert(all.end(), list.listeners.begin(), list.listeners.end()); });
    for (auto& l : all) {
        unregister(l.get());
    }
}

void EventDispatcher::setPriority(EventListener* listener, int fixedPriority) {
    // A scene-graph listener's place comes from its node, so a number would mean nothing for it.
    if (listener == nullptr || listener->sceneGraph_) {
        return;
    }
    if (!ENGINE_CHECK(fixedPriority != 0, "fixed priority 0 is the scene graph's; priority left unchanged")) {
        return;
    }
    if (listener->fixedPriority_ == fixedPriority) {
        return;
    }
    // order_ is kept, so the listener ranks among its new equals by when it was added. If A was
    // added before B and both end up at priority 2, A is called first, whichever was changed last.
    listener->fixedPriority_ = fixedPriority;
    if (List* list = listFor(listener, false)) {
        list->fixedDirty = true;
    }
}

size_t EventDispatcher::getListenerCount(EventListener::Type type, const std::string& eventName) const {
    size_t count = 0;
    if (const List* list = listFor(type, eventName)) {
        for (const auto& l : list->listeners) {
            // Entries waiting for the sweep are not counted. One that was removed and added again
            // in this dispatch is skipped here by its pending_ flag and counted once below, among
            // the additions.
            count += l->registered_ && !l->pending_ && !(l->sceneGraph_ && l->node_.expired()) ? 1 : 0;
        }
    }
    for (const auto& l : pendingAdds_) {
        if (l->getType() == type && l->registered_ &&
            (type != EventListener::Type::CUSTOM ||
             static_cast<const EventListenerCustom*>(l.get())->getEventName() == eventName)) {
            ++count;
        }
    }
    return count;
}

bool EventDispatcher::dropIfNodeGone(List& list, EventListener& listener) {
    // sceneGraph_ is tested first because a fixed listener has no node either and must not be
    // dropped for that. The result is true only for the call that does the dropping; a listener
    // already unregistered gives false.
    if (!listener.sceneGraph_ || !listener.registered_ || !listener.node_.expired()) {
        return false;
    }
    // The node is gone: the listener goes with it (swept from the list once the dispatch is over).
    listener.registered_ = false;
    // The callers run inside a dispatch, so finishDispatch follows and performs the sweep.
    list.needsSweep = true;
    return true;
}

// -- deferred changes ------------------------------------------------------------------------------------------

void EventDispatcher::sweep(List& list) {
    if (!list.needsSweep) {
        return;
    }
    // Cleared before anything is released: a destructor that removes another listener sets it
    // again, and finishDispatch then makes another round.
    list.needsSweep = false;
    list.fixedDirty = true;
    // The partition below is stable because custom lists are called in list order. With A, B, C in
    // the list and B removed and added again, A and C stay in order and finishDispatch appends B:
    // A, C, B.
    std::vector<RefPtr<EventListener>> removed;
    // A listener removed and added again during the dispatch leaves its old place; the addition appends it.
    auto keep = std::stable_partition(list.listeners.begin(), list.listeners.end(),
                                      [](const RefPtr<EventListener>& l) { return l->registered_ && !l->pending_; });
    for (auto it = keep; it != list.listeners.end(); ++it) {
        (*it)->listed_ = false;
        removed.push_back(std::move(*it));
    }
    list.listeners.erase(keep, list.listeners.end());
    // `removed` is released here, after the list is consistent.
}

// Applies what the dispatch put off. The raised depth also keeps a dispatch started by a
// destructor from entering here a second time, since its own count does not fall back to zero.
void EventDispatcher::finishDispatch() {
    // Guards against changes made by destructors that the sweep or the additions set off.
    ++dispatchDepth_;
    // The sweep goes before the additions: it clears listed_ on a listener's old entry, without
    // which the loop below would not append it again.
    forEachList([this](List& list) { sweep(list); });
    std::vector<RefPtr<EventListener>> adds;
    // Takes the batch out, so additions made meanwhile collect in an empty pendingAdds_ instead of
    // changing the vector being walked.
    adds.swap(pendingAdds_);
    for (auto& l : adds) {
        // unregister searches pendingAdds_, not this batch, so a listener removed since the swap
        // is recognised by its flag alone.
        if (!l->registered_) {
            continue;
        }
        l->pending_ = false;
        List* list = listFor(l.get(), true);
        if (!l->listed_) {
            list->listeners.push_back(l);
            l->listed_ = true;
        }
        list->fixedDirty = true;
    }
    --dispatchDepth_;
    // Destructors run above may have queued more additions or removals; the rounds go on until
    // none are left.
    bool more = !pendingAdds_.empty();
    forEachList([&](List& list) { more = more || list.needsSweep; });
    if (more) {
        finishDispatch();
    }
}

// -- order -----------------------------------------------------------------------------------------------------

std::vector<RefPtr<EventListener>> EventDispatcher::ordered(List& list) {
    // The result is a snapshot that holds references: callbacks may change the list or drop
    // listeners while the caller walks it.
    std::vector<RefPtr<EventListener>> out;
    out.reserve(list.listeners.size());
    if (list.listeners.empty()) {
        return out;
    }
    // All listeners of a list have the same type, so the first one tells. Custom listeners are not
    // sorted; neither node nor priority affects their order.
    if (list.listeners.front()->getType() == EventListener::Type::CUSTOM) {
        for (auto& l : list.listeners) {
            if (l->registered_ && !dropIfNodeGone(list, *l)) {
                out.push_back(l);
            }
        }
        return out;
    }
    if (list.fixedDirty) {
        list.fixedSorted.clear();
        for (auto& l : list.listeners) {
            if (l->registered_ && !l->sceneGraph_) {
                list.fixedSorted.push_back(l.get());
            }
        }
        // Lower priorities come first, and equal ones go by time of addition.
        std::stable_sort(list.fixedSorted.begin(), list.fixedSorted.end(),
                         [](const EventListener* a, const EventListener* b) {
                             return a->fixedPriority_ != b->fixedPriority_ ? a->fixedPriority_ < b->fixedPriority_
                                                                           : a->order_ < b->order_;
                         });
        list.fixedDirty = false;
    }
    // Has to run before scene.sorted is read below; it also drops listeners whose node is gone.
    updateSceneOrder(list);
    size_t i = 0;
    // The index carries on into the last loop, which splits the sorted list at zero. Priorities
    // -5, -1 and 2 with two scene listeners give -5, -1, the front node, the back node, 2.
    for (; i < list.fixedSorted.size() && list.fixedSorted[i]->fixedPriority_ < 0; ++i) {
        out.emplace_back(list.fixedSorted[i]);
    }
    for (uint32_t index : list.scene.sorted) {
        out.emplace_back(list.scene.listeners[index]);
    }
    for (; i < list.fixedSorted.size(); ++i) {
        out.emplace_back(list.fixedSorted[i]);
    }
    return out;
}

// The order is sorted again only when something it depends on changed: which listeners take part, or a step of a
// listener node's path to its root (the node, its local z, its arrival) or its global z. Checking that costs one
// walk up from each listener node; the sort itself runs after a change only.
void EventDispatcher::updateSceneOrder(List& list) {
    // Built in buffers kept from earlier calls, so an unchanged scene normally costs no
    // allocation.
    SceneOrder& next = list.scratch;
    next.listeners.clear();
    next.globalZ.clear();
    next.pathBegin.clear();
    next.paths.clear();
    for (auto& l : list.listeners) {
        // Listeners that cannot receive now are left out. When that changes, the listener vector
        // differs from the last one and a new sort follows.
        if (!l->sceneGraph_ || dropIfNodeGone(list, *l) || !l->canReceive()) {
            continue;
        }
        const Node* node = l->node_.get();
        next.listeners.push_back(l.get());
        next.globalZ.push_back(node->getGlobalZOrder());
        // The paths lie end to end in one vector. Two listeners with nodes three and two levels
        // deep give pathBegin 0, 3, 5.
        next.pathBegin.push_back(static_cast<uint32_t>(next.paths.size()));
        // Stored from the node up to the root.
        for (const Node* n = node; n != nullptr; n = n->getParent()) {
            next.paths.push_back(PathStep{n, n->getLocalZOrder(), n->getOrderOfArrival()});
        }
    }
    // The closing entry lets path i run from pathBegin[i] up to pathBegin[i + 1] for the last
    // listener too.
    next.pathBegin.push_back(static_cast<uint32_t>(next.paths.size()));

    SceneOrder& current = list.scene;
    // If all four match, the sorted indices from last time still hold.
    if (next.listeners == current.listeners && next.globalZ == current.globalZ && next.pathBegin == current.pathBegin &&
        next.paths == current.paths) {
        return;
    }
    std::swap(current.listeners, next.listeners);
    std::swap(current.globalZ, next.globalZ);
    std::swap(current.pathBegin, next.pathBegin);
    std::swap(current.paths, next.paths);

    const std::vector<PathStep>& paths = current.paths;
    const std::vector<uint32_t>& begin = current.pathBegin;
    // < 0 when listener a's node is drawn before b's, 0 for the same node.
    auto drawOrder = [&](uint32_t a, uint32_t b) -> int {
        const uint32_t la = begin[a + 1] - begin[a], lb = begin[b + 1] - begin[b];
        // pa[k] is the k-th step from the root (k = 0 the root itself).
        const PathStep* endA = paths.data() + begin[a + 1] - 1;
        // The last step of a path is its root, so the k-th step from the root lies k places before
        // it. With pathBegin 0, 3, 5, listener 0 has its root at index 2 and its own node at index
        // 0.
        const PathStep* endB = paths.data() + begin[b + 1] - 1;
        auto pa = [endA](uint32_t k) -> const PathStep& { return *(endA - k); };
        auto pb = [endB](uint32_t k) -> const PathStep& { return *(endB - k); };
        // Nodes in separate trees have no common draw order; comparing addresses still gives the
        // sort a consistent answer.
        if (pa(0).node != pb(0).node) {
            return std::less<const Node*>()(pa(0).node, pb(0).node) ? -1 : 1;  // different trees
        }
        const uint32_t common = std::min(la, lb);
        for (uint32_t k = 1; k < common; ++k) {
            const PathStep& sa = pa(k);
            const PathStep& sb = pb(k);
            // All earlier steps were equal, so these two are children of one parent and their z,
            // then their arrival, settles it. Nothing deeper counts: under a z 0 child, even a z
            // 100 node is drawn before a z 5 sibling of that child.
            if (sa.node != sb.node) {
                if (sa.z != sb.z) {
                    return sa.z < sb.z ? -1 : 1;
                }
                return sa.arrival < sb.arrival ? -1 : 1;
            }
        }
        // Every step matched and the lengths are equal, so both listeners belong to the same node.
        if (la == lb) {
            return 0;
        }
        // One node is an ancestor of the other: a descendant drawn before it hangs off a negative-z child.
        if (la < lb) {
            // pb(la) is the child of a's node through which b hangs. With z -1 it is drawn before
            // its parent, so b comes first and the result is 1; with z 0 or more, a comes first.
            return pb(la).z < 0 ? 1 : -1;
        }
        return pa(lb).z < 0 ? -1 : 1;
    };
    current.sorted.resize(current.listeners.size());
    std::iota(current.sorted.begin(), current.sorted.end(), 0u);
    const std::vector<float>& globalZ = current.globalZ;
    // Front to back, the reverse of drawing: what is drawn last hears first. Nodes drawn A, B, C
    // with global z 0 give C, B, A; raising A to 1 gives A, C, B. The sort is stable, so listeners
    // of one node keep their order in the list.
    std::stable_sort(current.sorted.begin(), current.sorted.end(), [&](uint32_t a, uint32_t b) {
        if (globalZ[a] != globalZ[b]) {
            return globalZ[a] > globalZ[b];
        }
        return drawOrder(a, b) > 0;
    });
}

// -- dispatch --------------------------------------------------------------------------------------------------

void EventDispatcher::dispatchEvent(Event* event) {
    if (event == nullptr) {
        return;
    }
    if (!enabled_) {
        // Claims still end with their touches: a later touch may get a freed one's address.
        if (event->getType() == Event::Type::TOUCH) {
            endClaims(static_cast<const EventTouch&>(*event));
        }
        return;
    }
    // Lets the same event object be sent again after an earlier dispatch was stopped.
    event->stopped_ = false;
    RefPtr<Event> hold(event);
    // A callback may dispatch another event; the count keeps changes deferred until the outermost
    // dispatch is done, as its snapshot and lists are still in use.
    ++dispatchDepth_;
    switch (event->getType()) {
        case Event::Type::TOUCH:
            dispatchTouch(static_cast<EventTouch&>(*event));
            break;
        case Event::Type::KEYBOARD:
            dispatchKeyboard(static_cast<EventKeyboard&>(*event));
            break;
        case Event::Type::CUSTOM:
            dispatchCustom(static_cast<EventCustom&>(*event));
            break;
    }
    // Cleared before finishDispatch, so the event does not go on pointing at a node after its
    // listener's call.
    event->currentTarget_ = nullptr;
    if (--dispatchDepth_ == 0) {
        finishDispatch();
    }
}

// Delivery is synchronous and the event lives on the stack, so a listener must not keep the
// pointer beyond its call.
void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData) {
    EventCustom event(eventName);
    event.setUserData(userData);
    dispatchEvent(&event);
}

void EventDispatcher::dispatchCustomEventWithText(const std::string& eventName, const std::string& text) {
    EventCustom event(eventName);
    event.setUserText(text);
    dispatchEvent(&event);
}

void EventDispatcher::endClaims(const EventTouch& event) {
    using Code = EventTouch::EventCode;
    // A began or moved leaves the touch down, so its claims must last.
    if (event.getEventCode() != Code::ENDED && event.getEventCode() != Code::CANCELLED) {
        return;
    }
    // The touches are over: no listener holds them any longer (also those skipped this time).
    for (auto& entry : touchOneByOne_.listeners) {
        auto* l = static_cast<EventListenerTouchOneByOne*>(entry.get());
        for (Touch* touch : event.getTouches()) {
            l->dropClaim(touch);
        }
    }
}

void EventDispatcher::dispatchTouch(EventTouch& event) {
    using Code = EventTouch::EventCode;
    const Code code = event.getEventCode();
    // Copied, because callbacks receive the event and can replace its touches through setTouches
    // while this loop runs.
    const std::vector<Touch*> touches = event.getTouches();
    const std::vector<RefPtr<EventListener>> oneByOne =
        code == Code::BEGAN ? ordered(touchOneByOne_) : claimersOf(touches);
    // Gathers the touches that no one-by-one listener swallowed; the all-at-once listeners get
    // these together in one call.
    std::vector<Touch*> rest;
    rest.reserve(touches.size());

    for (Touch* touch : touches) {
        bool swallowed = false;
        for (const auto& entry : oneByOne) {
            auto* l = static_cast<EventListenerTouchOneByOne*>(entry.get());
            // Asked again just before each call: an earlier callback may have changed this
            // listener since the snapshot was taken.
            if (!l->canReceive()) {
                continue;
            }
            event.currentTarget_ = l->node_.get();
            if (code == Code::BEGAN) {
                const bool claimed = l->onTouchBegan && l->onTouchBegan(touch, &event);
                // The callback may have removed its own listener. unregister has cleared the
                // claims by then, and adding one now would leave it behind. The touch is still
                // swallowed if the listener asks for that.
                if (claimed && l->registered_) {
                    l->claimed_.push_back(touch);
                }
                swallowed = claimed && l->swallow_;
            } else {
                // The snapshot holds listeners that claim any of the event's touches. If one
                // claims the first of two fingers, it must not hear about the second.
                if (!l->claims(touch)) {
                    continue;
                }
                const auto& fn = code == Code::MOVED   ? l->onTouchMoved
                                 : code == Code::ENDED ? l->onTouchEnded
                                                       : l->onTouchCancelled;
                if (fn) {
                    fn(touch, &event);
                }
                // Applies even when the callback for this phase is not set: a touch claimed by a
                // swallowing listener stays hidden from those behind it.
                swallowed = l->swallow_;
            }
            // Swallowing ends the round for this touch only, while stopping ends the whole event.
            // If the first of two touches is swallowed and the second is not, rest holds just the
            // second.
            if (swallowed || event.isStopped()) {
                break;
            }
        }
        if (!swallowed) {
            rest.push_back(touch);
        }
        if (event.isStopped()) {
            break;
        }
    }
    // Comes after the loop, which needs the claims to find its listeners, and before the returns
    // below, so a stopped event ends its claims as well.
    endClaims(event);
    if (event.isStopped() || rest.empty() || touchAllAtOnce_.listeners.empty()) {
        return;
    }
    // There is no swallowing among these: each one able to receive gets the same touches until one
    // stops the event.
    for (const auto& entry : ordered(touchAllAtOnce_)) {
        auto* l = static_cast<EventListenerTouchAllAtOnce*>(entry.get());
        if (!l->canReceive()) {
            continue;
        }
        const auto& fn = code == Code::BEGAN   ? l->onTouchesBegan
                         : code == Code::MOVED ? l->onTouchesMoved
                         : code == Code::ENDED ? l->onTouchesEnded
                                               : l->onTouchesCancelled;
        if (!fn) {
            continue;
        }
        event.currentTarget_ = l->node_.get();
        fn(rest, &event);
        if (event.isStopped()) {
            break;
        }
    }
}

// Only claimers hear a moved, ended or cancelled: with one claimer (the usual case) the full order is not needed.
std::vector<RefPtr<EventListener>> EventDispatcher::claimersOf(const std::vector<Touch*>& touches) {
    auto claimsAny = [&touches](const RefPtr<EventListener>& entry) {
        const auto* l = static_cast<const EventListenerTouchOneByOne*>(entry.get());
        return !l->claimed_.empty() &&
               std::any_of(touches.begin(), touches.end(), [l](const Touch* t) { return l->claims(t); });
    };
    std::vector<RefPtr<EventListener>> claimers;
    // No callback runs during this walk, so the list itself can be used without a snapshot.
    for (const auto& entry : touchOneByOne_.listeners) {
        if (dropIfNodeGone(touchOneByOne_, *entry)) {
            continue;
        }
        if (claimsAny(entry)) {
            claimers.push_back(entry);
        }
    }
    if (claimers.size() > 1) {
        // The claimers were collected in list order, but swallowing depends on who comes first, so
        // the full order is taken and then filtered by claim.
        claimers = ordered(touchOneByOne_);
        claimers.erase(std::remove_if(claimers.begin(), claimers.end(),
                                      [&](const RefPtr<EventListener>& entry) { return !claimsAny(entry); }),
                       claimers.end());
    }
    return claimers;
}

void EventDispatcher::dispatchKeyboard(EventKeyboard& event) {
    // Keys have no claims and no swallowing: the event passes from listener to listener until one
    // stops it.
    for (const auto& entry : ordered(keyboard_)) {
        auto* l = static_cast<EventListenerKeyboard*>(entry.get());
        if (!l->canReceive()) {
            continue;
        }
        const auto& fn = event.isPressed() ? l->onKeyPressed : l->onKeyReleased;
        if (!fn) {
            continue;
        }
        event.currentTarget_ = l->node_.get();
        fn(event.getKeyCode(), &event);
        if (event.isStopped()) {
            break;
        }
    }
}

void EventDispatcher::dispatchCustom(EventCustom& event) {
    // Does not create a list, so events nobody listens to leave no entries in custom_.
    List* list = listFor(EventListener::Type::CUSTOM, event.getEventName(), false);
    if (list == nullptr) {
        return;
    }
    for (const auto& entry : ordered(*list)) {
        auto* l = static_cast<EventListenerCustom*>(entry.get());
        if (!l->canReceive()) {
            continue;
        }
        event.currentTarget_ = l->node_.get();
        l->onEvent(&event);
        if (event.isStopped()) {
            break;
        }
    }
}

}  // namespace engine
