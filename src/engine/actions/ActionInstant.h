#pragma once

#include <functional>

#include "engine/actions/Action.h"
#include "engine/base/Geometry.h"

namespace engine {

/// An action without duration: acts once, on the frame it is reached, and passes the whole step time on.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    bool isDone() const override { return done_; }
    float step(float dt) override;
    /// Acts (once per start) for any t.
    void update(float t) override;
    ActionInstant* clone() const override = 0;

protected:
    ActionInstant() = default;
    /// The instant's effect on the target (not null when called).
    virtual void execute(Node* target) = 0;

private:
    bool done_ = false;
};

class Show : public ActionInstant {
    ENGINE_ACTION_FACTORY_ACCESS;

public:
    static Show* create();
    Show* clone() const override { return create(); }
    Action* reverse() const override;

private:
    void execute(Node* target) override;
};

class Hide : public ActionInstant {
    ENGINE_ACTION_FACTORY_ACCESS;

public:
    static Hide* create();
    Hide* clone() const override { return create(); }
    Action* reverse() const override;

private:
    void execute(Node* target) override;
};

class ToggleVisibility : public ActionInstant {
    ENGINE_ACTION_FACTORY_ACCESS;

public:
    static ToggleVisibility* create();
    ToggleVisibility* clone() const override { return create(); }
    ToggleVisibility* reverse() const override { return create(); }

private:
    void execute(Node* target) override;
};

/// Sets the target's position (points, parent space).
class Place : public ActionInstant {
    ENGINE_ACTION_FACTORY_ACCESS;

public:
    static Place* create(const Vec2& position);
    Place* clone() const override { return create(position_); }

private:
    void execute(Node* target) override;
    Vec2 position_;
};

/// Removes the target from its parent (with clean-up by default, which also stops this action's sequence).
class RemoveSelf : public ActionInstant {
    ENGINE_ACTION_FACTORY_ACCESS;

public:
    static RemoveSelf* create(bool cleanup = true);
    RemoveSelf* clone() const override { return create(cleanup_); }

private:
    void execute(Node* target) override;
    bool cleanup_ = true;
};

/// Calls a function. An empty function makes a no-op.
class CallFunc : public ActionInstant {
    ENGINE_ACTION_FACTORY_ACCESS;

public:
    static CallFunc* create(std::function<void()> fn);
    CallFunc* clone() const override { return create(fn_); }

private:
    void execute(Node* target) override;
    std::function<void()> fn_;
};

/// Calls a function with the target node.
class CallFuncN : public ActionInstant {
    ENGINE_ACTION_FACTORY_ACCESS;

public:
    static CallFuncN* create(std::function<void(Node*)> fn);
    CallFuncN* clone() const override { return create(fn_); }

private:
    void execute(Node* target) override;
    std::function<void(Node*)> fn_;
};

}  // namespace engine
