#include "engine/actions/ActionManager.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace engine {

ActionManager::ActionManager() = default;
ActionManager::~ActionManager() = default;

ActionManager::Element* ActionManager::find(const Node* target) const {
    auto it = byTarget_.find(target);
    return it == byTarget_.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!ENGINE_CHECK(action != nullptr && target != nullptr, "addAction needs an action and a target")) {
        return;
    }
    Element* element = find(target);
    if (element == nullptr) {
        auto owned = std::make_unique<Element>();
        owned->target = target;
        owned->key = target;
        owned->paused = paused;
        element = owned.get();
        elements_.push_back(std::move(owned));
        byTarget_[target] = element;
    }
    RefPtr<Action> hold(action);
    element->actions.push_back(Slot{hold, true});
    // Added by a callback mid-pass, possibly to a target already passed: update() gives it its first step after.
    freshBehind_ = freshBehind_ || stepping_;
    ++element->live;
    action->startWithTarget(target);
}

// Marks the slot empty (the vector is compacted by sweep) and stops the action.
void ActionManager::removeSlot(Element& element, size_t index) {
    RefPtr<Action> action = std::move(element.actions[index].action);
    if (!action) {
        return;
    }
    element.actions[index].action = nullptr;
    --element.live;
    needsSweep_ = true;
    action->stop();
}

// The element leaves the look-up table at once, so a new action on the same node starts a fresh element.
void ActionManager::retire(Element& element) {
    if (element.dead) {
        return;
    }
    element.dead = true;
    needsSweep_ = true;
    auto it = byTarget_.find(element.key);
    if (it != byTarget_.end() && it->second == &element) {
        byTarget_.erase(it);
    }
}

void ActionManager::removeAllActions() {
    for (auto& element : elements_) {
        removeAllActionsFromTarget(element->key);
    }
}

void ActionManager::removeAllActionsFromTarget(const Node* target) {
    Element* element = find(target);
    if (element == nullptr) {
        return;
    }
    retire(*element);
    for (size_t i = 0; i < element->actions.size(); ++i) {
        removeSlot(*element, i);
    }
}

void ActionManager::removeAction(Action* action) {
    if (action == nullptr) {
        return;
    }
    Element* element = find(action->getOriginalTarget());
    if (element == nullptr) {
        return;
    }
    for (size_t i = 0; i < element->actions.size(); ++i) {
        if (element->actions[i].action.get() == action) {
            removeSlot(*element, i);
            break;
        }
    }
}

void ActionManager::removeActionByTag(int tag, const Node* target) {
    removeByTag(tag, target, false);
}

void ActionManager::removeAllActionsByTag(int tag, const Node* target) {
    removeByTag(tag, target, true);
}

void ActionManager::removeByTag(int tag, const Node* target, bool all) {
    Element* element = find(target);
    if (element == nullptr) {
        return;
    }
    for (size_t i = 0; i < element->actions.size(); ++i) {
        const auto& a = element->actions[i].action;
        if (a && a->getTag() == tag) {
            removeSlot(*element, i);
            if (!all) {
                return;
            }
        }
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Element* element = find(target);
    if (element == nullptr) {
        return nullptr;
    }
    for (const auto& slot : element->actions) {
        if (slot.action && slot.action->getTag() == tag) {
            return slot.action.get();
        }
    }
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Element* element = find(target);
    return element == nullptr ? 0 : element->live;
}

size_t ActionManager::getNumberOfRunningActionsByTag(int tag, const Node* target) const {
    Element* element = find(target);
    if (element == nullptr) {
        return 0;
    }
    return static_cast<size_t>(std::count_if(element->actions.begin(), element->actions.end(),
                                             [tag](const Slot& s) { return s.action && s.action->getTag() == tag; }));
}

size_t ActionManager::getNumberOfRunningActions() const {
    size_t n = 0;
    for (const auto& element : elements_) {
        n += element->dead ? 0 : element->live;
    }
    return n;
}

void ActionManager::pauseTarget(const Node* target) {
    if (Element* element = find(target)) {
        element->paused = true;
    }
}

void ActionManager::resumeTarget(const Node* target) {
    if (Element* element = find(target)) {
        element->paused = false;
    }
}

bool ActionManager::isTargetPaused(const Node* target) const {
    Element* element = find(target);
    return element != nullptr && element->paused;
}

void ActionManager::update(float dt) {
    sweep();
    stepping_ = true;
    // Index walks: elements and actions added during the pass are appended and reached in this same pass.
    for (size_t e = 0; e < elements_.size(); ++e) {
        stepElement(*elements_[e], dt, false);
    }
    // Actions a callback added to a target already passed still take their first step on this frame.
    while (freshBehind_) {
        freshBehind_ = false;
        for (size_t e = 0; e < elements_.size(); ++e) {
            stepElement(*elements_[e], 0.0f, true);
        }
    }
    stepping_ = false;
    sweep();
}

void ActionManager::stepElement(Element& element, float dt, bool freshOnly) {
    if (element.dead || element.paused) {
        return;
    }
    if (element.target.expired()) {
        retire(element);
        for (size_t i = 0; i < element.actions.size(); ++i) {
            removeSlot(element, i);
        }
        return;
    }
    for (size_t i = 0; i < element.actions.size(); ++i) {
        Slot& slot = element.actions[i];
        if (!slot.action || (freshOnly && !slot.fresh)) {
            continue;
        }
        RefPtr<Action> action = slot.action;  // alive until its step returns, even if removed meanwhile
        const float stepTime = slot.fresh ? 0.0f : dt;
        slot.fresh = false;
        action->step(stepTime);
        // The step may have appended actions (the vector may have moved) or removed this one.
        if (action->isDone() && element.actions[i].action == action) {
            removeSlot(element, i);
        }
        if (element.dead || element.paused || element.target.expired()) {
            break;
        }
    }
}

// Removals only mark slots and elements; compacting waits for a frame boundary so removing many actions one by
// one stays linear.
void ActionManager::sweep() {
    if (!needsSweep_) {
        return;
    }
    needsSweep_ = false;
    for (auto& element : elements_) {
        auto& slots = element->actions;
        slots.erase(std::remove_if(slots.begin(), slots.end(), [](const Slot& s) { return !s.action; }), slots.end());
        if (slots.empty()) {
            retire(*element);
            // retire() marked a sweep again; this pass handles it.
            needsSweep_ = false;
        }
    }
    elements_.erase(
        std::remove_if(elements_.begin(), elements_.end(), [](const auto& element) { return element->dead; }),
        elements_.end());
}

}  // namespace engine
