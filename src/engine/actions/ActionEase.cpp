/*
 * Forwards start, stop and curved progress from an ease to the action it wraps, which is never
 * stepped by itself here.
 */
#include "engine/actions/ActionEase.h"

namespace engine {

ActionEase::ActionEase(ActionInterval* inner) : ActionInterval(inner->getDuration()), inner_(inner) {}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void ActionEase::stop() {
    inner_->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    // The end bypasses the curve, so the inner action finishes at exactly 1 even if the curve's
    // result is slightly off.
    inner_->update(t >= 1.0f ? 1.0f : curve(t));
}

EaseCurve* EaseCurve::create(ActionInterval* inner, tween::EaseType type, std::vector<float> params) {
    if (inner == nullptr) {
        return nullptr;
    }
    auto* e = new EaseCurve(inner, type, std::move(params));
    e->autorelease();
    return e;
}

EaseCurve* EaseCurve::clone() const {
    return create(inner_->clone(), type_, params_);
}

}  // namespace engine
