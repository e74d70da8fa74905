#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/scene/Forward.h"

namespace engine {

class Ref;

/// The timers a node schedules on, as the scene graph sees them. The director's Scheduler implements it; the
/// scene graph never names the scheduler itself, so it sits below the director.
class NodeTimers {
public:
    using Callback = std::function<void(float)>;

    virtual void scheduleUpdate(Ref* target, int priority, bool paused, Callback callback) = 0;
    virtual void unscheduleUpdate(Ref* target) = 0;
    virtual void schedule(Callback callback, Ref* target, const std::string& key, float interval, unsigned repeat,
                          float delay, bool paused) = 0;
    virtual void unschedule(const std::string& key, const Ref* target) = 0;
    virtual bool isScheduled(const std::string& key, const Ref* target) const = 0;
    virtual void unscheduleAllForTarget(const Ref* target) = 0;
    virtual void pauseTarget(const Ref* target) = 0;
    virtual void resumeTarget(const Ref* target) = 0;

protected:
    ~NodeTimers() = default;
};

/// The actions a node runs, as the scene graph sees them. The ActionManager implements it.
class NodeActions {
public:
    virtual void addAction(Action* action, Node* target, bool paused) = 0;
    virtual void removeAllActionsFromTarget(const Node* target) = 0;
    virtual void removeAction(Action* action) = 0;
    virtual void removeActionByTag(int tag, const Node* target) = 0;
    virtual void removeAllActionsByTag(int tag, const Node* target) = 0;
    virtual Action* getActionByTag(int tag, const Node* target) const = 0;
    virtual size_t getNumberOfRunningActionsInTarget(const Node* target) const = 0;
    virtual size_t getNumberOfRunningActionsByTag(int tag, const Node* target) const = 0;
    virtual void pauseTarget(const Node* target) = 0;
    virtual void resumeTarget(const Node* target) = 0;

protected:
    ~NodeActions() = default;
};

/// Who steps a node's timers and actions: the Director that runs it. A node takes the current owner the first
/// time it schedules or runs something (or when given one with Node::setOwner) and keeps it for its life, so its
/// timers and actions are stepped by the loop of the director it was made under.
///
/// Owners register themselves while they live: the current owner is the one made last that still lives (the
/// process-wide director, or a director a test or tool made after it). When none lives yet, the fallback is asked
/// for one (the director library installs one that makes the process-wide director). A node whose owner is gone
/// has nothing left to pause or unschedule. With no owner at all, a node's schedules and actions are refused with
/// an assertion report.
class NodeOwner {
public:
    virtual NodeTimers& nodeTimers() = 0;
    virtual NodeActions& nodeActions() = 0;

    /// The owner new nodes take, or null.
    static NodeOwner* current();
    /// The function current() calls when no owner lives (null: none).
    static void setFallback(NodeOwner* (*fallback)());
    /// True while the owner with this serial lives (an address can be reused by a later owner).
    static bool isLive(const NodeOwner* owner, uint64_t serial);
    uint64_t getOwnerSerial() const { return serial_; }

protected:
    NodeOwner();
    ~NodeOwner();
    NodeOwner(const NodeOwner&) = delete;
    NodeOwner& operator=(const NodeOwner&) = delete;

private:
    uint64_t serial_;
};

}  // namespace engine
