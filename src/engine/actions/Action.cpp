/*
 * Keeps the target of an action and implements Speed, which starts, steps and stops an inner
 * action together with itself on a scaled clock.
 */
#include "engine/actions/Action.h"

#include "engine/scene/Node.h"

namespace engine {

void Action::startWithTarget(Node* target) {
    target_ = target;
    originalTarget_ = target;
}

void Action::stop() {
    target_.reset();
}

Node* Action::getTarget() const {
    return target_.get();
}

void Action::update(float /*t*/) {}

Speed* Speed::create(Action* inner, float speed) {
    if (inner == nullptr) {
        return nullptr;
    }
    auto* s = new Speed();
    s->inner_ = inner;
    s->speed_ = speed;
    s->autorelease();
    return s;
}

void Speed::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void Speed::stop() {
    inner_->stop();
    Action::stop();
}

bool Speed::isDone() const {
    return inner_->isDone();
}

float Speed::step(float dt) {
    // Avoids dividing by zero; the inner action stands still and dt counts as used.
    if (speed_ <= 0.0f) {
        return 0.0f;
    }
    // The inner remainder is in scaled seconds: at speed 2, a dt of 0.5 steps by 1.0, and 0.4 left
    // over returns as 0.2.
    return inner_->step(dt * speed_) / speed_;
}

Speed* Speed::clone() const {
    return create(inner_->clone(), speed_);
}

}  // namespace engine
