#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/base/WeakPtr.h"
#include "engine/scene/Forward.h"
#include "engine/scene/NodeOwner.h"

namespace engine {

/// Runs actions on their target nodes, once per frame (after the scheduler). Main thread only.
///
/// Targets are held weakly: a destroyed node's actions end without being stepped again. Actions are retained
/// while they run. The frame an action is added on counts no time (its first step is step(0)); an action added
/// while the manager is stepping (by a callback) takes that first step later in the same pass, so instant actions
/// act on the frame they are reached.
///
/// Removing actions from inside a step (one rule): removal takes effect at once (a removed action is never
/// stepped again) and the action being stepped stays alive until its step returns.
class ActionManager final : public NodeActions {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    /// Starts the action on the target. `paused` applies when the target has no running actions yet.
    void addAction(Action* action, Node* target, bool paused) override;
    void removeAllActions();
    void removeAllActionsFromTarget(const Node* target) override;
    void removeAction(Action* action) override;
    /// The first action of the target with the tag.
    void removeActionByTag(int tag, const Node* target) override;
    void removeAllActionsByTag(int tag, const Node* target) override;
    /// The first running action of the target with the tag, or null.
    Action* getActionByTag(int tag, const Node* target) const override;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const override;
    size_t getNumberOfRunningActionsByTag(int tag, const Node* target) const override;
    /// Number of running actions over all targets.
    size_t getNumberOfRunningActions() const;

    void pauseTarget(const Node* target) override;
    void resumeTarget(const Node* target) override;
    bool isTargetPaused(const Node* target) const;

    /// Steps every running action of every target that is not paused; dt in seconds.
    void update(float dt);

private:
    struct Slot {
        RefPtr<Action> action;
        bool fresh = true;
    };
    struct Element {
        WeakPtr<Node> target;
        const Node* key = nullptr;
        std::vector<Slot> actions;
        size_t live = 0;
        bool paused = false;
        bool dead = false;
    };

    Element* find(const Node* target) const;
    void removeSlot(Element& element, size_t index);
    /// The first (or, with all, every) action of the target with the tag.
    void removeByTag(int tag, const Node* target, bool all);
    /// Steps the element's actions by dt (fresh ones by 0); with freshOnly, just the fresh ones.
    void stepElement(Element& element, float dt, bool freshOnly);
    void retire(Element& element);
    void sweep();

    std::unordered_map<const Node*, Element*> byTarget_;
    std::vector<std::unique_ptr<Element>> elements_;
    bool needsSweep_ = false;
    bool stepping_ = false;
    bool freshBehind_ = false;  // an action was added while stepping
};

}  // namespace engine
