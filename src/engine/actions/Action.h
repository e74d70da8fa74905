#pragma once

#include <utility>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/base/WeakPtr.h"
#include "engine/scene/Forward.h"

namespace engine {

/// Base of every action. An action runs on one target node, held weakly (a destroyed node ends its actions).
///
/// Time: the action manager calls step(dt) once per frame; the frame an action is started on counts no time (its
/// first step is step(0), so the start value shows on that frame and instant actions act on it). An interval
/// action reaches its end value on the frame where its accumulated time passes its duration; step() returns the
/// part of dt it did not use so containers hand it to what follows (a sequence never loses time between steps).
/// update(t) sets the state at progress t (0..1, eases may pass values outside).
/// Builds an autoreleased action with `new T(args...)` (for the create functions).
template <typename T, typename... Args>
T* makeAutoreleased(Args&&... args) {
    T* action = new T(std::forward<Args>(args)...);
    action->autorelease();
    return action;
}

/// Lets makeAutoreleased reach an action's non-public constructor.
#define ENGINE_ACTION_FACTORY_ACCESS        \
    template <typename T, typename... Args> \
    friend T* makeAutoreleased(Args&&... args)

class Action : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    /// Binds the action to the target and takes its start values.
    virtual void startWithTarget(Node* target);
    /// Ends the action (the manager calls it when the action is done or removed).
    virtual void stop();
    virtual bool isDone() const = 0;
    /// Advances by dt seconds; returns the seconds not used (non-zero only on the step that finishes it).
    virtual float step(float dt) = 0;
    /// Sets the state at progress t.
    virtual void update(float t);
    /// A fresh copy that has not run.
    virtual Action* clone() const = 0;
    /// The reverse action, or null when there is none.
    virtual Action* reverse() const { return nullptr; }

    /// The node being acted on, or null when stopped or when the node is gone.
    Node* getTarget() const;
    /// The node the action was started on (not dereferenced by the engine; may be dangling after stop).
    Node* getOriginalTarget() const { return originalTarget_; }

    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Action() = default;

private:
    WeakPtr<Node> target_;
    Node* originalTarget_ = nullptr;
    int tag_ = INVALID_TAG;
};

/// An action with a duration in seconds.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void setDuration(float seconds) { duration_ = seconds; }
    FiniteTimeAction* clone() const override = 0;

protected:
    float duration_ = 0.0f;
};

/// Runs an inner action faster (speed > 1) or slower.
class Speed : public Action {
public:
    /// Autoreleased; null for a null inner action.
    static Speed* create(Action* inner, float speed);

    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override;
    float step(float dt) override;
    Speed* clone() const override;
    float getSpeed() const { return speed_; }
    void setSpeed(float speed) { speed_ = speed; }
    Action* getInnerAction() const { return inner_.get(); }

private:
    RefPtr<Action> inner_;
    float speed_ = 1.0f;
};

}  // namespace engine
