#pragma once

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/WeakPtr.h"
#include "engine/scene/Node.h"

// Lets the engine's action factory reach the constructors from this namespace.
#define KZ_ACTION_FACTORY_ACCESS            \
    template <typename T, typename... Args> \
    friend T* engine::makeAutoreleased(Args&&... args)

namespace framework {

/// Makes a node visible: the node given at creation, not the action's target.
class KZActionShow : public engine::ActionInstant {
    KZ_ACTION_FACTORY_ACCESS;

public:
    static KZActionShow* create(engine::Node* node);
    KZActionShow* clone() const override;

private:
    explicit KZActionShow(engine::Node* node) : node_(node) {}
    void execute(engine::Node* target) override;
    engine::WeakPtr<engine::Node> node_;
};

/// Makes a node invisible: the node given at creation, not the action's target.
class KZActionHide : public engine::ActionInstant {
    KZ_ACTION_FACTORY_ACCESS;

public:
    static KZActionHide* create(engine::Node* node);
    KZActionHide* clone() const override;

private:
    explicit KZActionHide(engine::Node* node) : node_(node) {}
    void execute(engine::Node* target) override;
    engine::WeakPtr<engine::Node> node_;
};

/// Sets the target's local z order.
class KZActionSetZOrder : public engine::ActionInstant {
    KZ_ACTION_FACTORY_ACCESS;

public:
    static KZActionSetZOrder* create(int z);
    KZActionSetZOrder* clone() const override { return create(z_); }

private:
    explicit KZActionSetZOrder(int z) : z_(z) {}
    void execute(engine::Node* target) override;
    int z_;
};

/// The target's setEnabled(enabled, recursive) (targets that are no KZActionTarget are left alone).
class KZActionSetEnabled : public engine::ActionInstant {
    KZ_ACTION_FACTORY_ACCESS;

public:
    static KZActionSetEnabled* create(bool enabled, bool recursive);
    KZActionSetEnabled* clone() const override { return create(enabled_, recursive_); }

private:
    KZActionSetEnabled(bool enabled, bool recursive) : enabled_(enabled), recursive_(recursive) {}
    void execute(engine::Node* target) override;
    bool enabled_;
    bool recursive_;
};

/// The target's setUserTag(tag).
class KZActionSetUserTag : public engine::ActionInstant {
    KZ_ACTION_FACTORY_ACCESS;

public:
    static KZActionSetUserTag* create(float tag);
    KZActionSetUserTag* clone() const override { return create(tag_); }

private:
    explicit KZActionSetUserTag(float tag) : tag_(tag) {}
    void execute(engine::Node* target) override;
    float tag_;
};

/// Stops a sound effect by its id.
class KZActionStopEffect : public engine::ActionInstant {
    KZ_ACTION_FACTORY_ACCESS;

public:
    static KZActionStopEffect* create(unsigned id);
    KZActionStopEffect* clone() const override { return create(id_); }

private:
    explicit KZActionStopEffect(unsigned id) : id_(id) {}
    void execute(engine::Node* target) override;
    unsigned id_;
};

/// A wait of min + randomInt(trunc((max - min) x 10000)) / 10000 seconds, drawn at creation and again at every
/// start.
class KZActionDelayTimeRandom : public engine::DelayTime {
    KZ_ACTION_FACTORY_ACCESS;

public:
    static KZActionDelayTimeRandom* create(float min, float max);
    void startWithTarget(engine::Node* target) override;
    KZActionDelayTimeRandom* clone() const override { return create(min_, max_); }
    KZActionDelayTimeRandom* reverse() const override { return create(min_, max_); }

private:
    KZActionDelayTimeRandom(float min, float max);
    float draw() const;
    float min_;
    float max_;
};

}  // namespace framework
