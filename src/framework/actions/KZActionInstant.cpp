/*
 * Implements actions that take effect once when executed, plus a wait of random length. Show and
 * hide act on the node given at creation and ignore the target, holding that node weakly so that
 * one already gone is skipped. The other instant ones act on the target or on a sound id, and
 * those that need KZActionTarget do nothing for a target without it.
 */
#include "framework/actions/KZActionInstant.h"

#include <cmath>

#include "framework/actions/KZActionTarget.h"
#include "framework/utils/KZUtils.h"

namespace framework {

KZActionShow* KZActionShow::create(engine::Node* node) {
    return engine::makeAutoreleased<KZActionShow>(node);
}

KZActionShow* KZActionShow::clone() const {
    return create(node_.get());
}

void KZActionShow::execute(engine::Node* /*target*/) {
    if (engine::Node* node = node_.get()) {
        node->setVisible(true);
    }
}

KZActionHide* KZActionHide::create(engine::Node* node) {
    return engine::makeAutoreleased<KZActionHide>(node);
}

KZActionHide* KZActionHide::clone() const {
    return create(node_.get());
}

void KZActionHide::execute(engine::Node* /*target*/) {
    if (engine::Node* node = node_.get()) {
        node->setVisible(false);
    }
}

KZActionSetZOrder* KZActionSetZOrder::create(int z) {
    return engine::makeAutoreleased<KZActionSetZOrder>(z);
}

void KZActionSetZOrder::execute(engine::Node* target) {
    target->setLocalZOrder(z_);
}

KZActionSetEnabled* KZActionSetEnabled::create(bool enabled, bool recursive) {
    return engine::makeAutoreleased<KZActionSetEnabled>(enabled, recursive);
}

void KZActionSetEnabled::execute(engine::Node* target) {
    if (auto* base = dynamic_cast<KZActionTarget*>(target)) {
        base->setEnabled(enabled_, recursive_);
    }
}

KZActionSetUserTag* KZActionSetUserTag::create(float tag) {
    return engine::makeAutoreleased<KZActionSetUserTag>(tag);
}

void KZActionSetUserTag::execute(engine::Node* target) {
    if (auto* base = dynamic_cast<KZActionTarget*>(target)) {
        base->setUserTag(tag_);
    }
}

KZActionStopEffect* KZActionStopEffect::create(unsigned id) {
    return engine::makeAutoreleased<KZActionStopEffect>(id);
}

void KZActionStopEffect::execute(engine::Node* /*target*/) {
    KZUtils::stopEffect(static_cast<int>(id_));
}

// The base starts at 0 because min_ and max_ are not yet initialised when it is constructed; draw
// needs both, so it runs in the body.
KZActionDelayTimeRandom::KZActionDelayTimeRandom(float min, float max) : engine::DelayTime(0.0f), min_(min), max_(max) {
    setDuration(draw());
}

KZActionDelayTimeRandom* KZActionDelayTimeRandom::create(float min, float max) {
    return engine::makeAutoreleased<KZActionDelayTimeRandom>(min, max);
}

float KZActionDelayTimeRandom::draw() const {
    // Counts steps of 0.0001 s, in double so that the subtraction cannot overflow a float. For 0.5
    // to 1.5 there are 10000 steps, and a random value of 2500 gives 0.75 s.
    const double span = std::trunc((static_cast<double>(max_) - min_) * 10000.0);
    // A reversed or absurd range waits the minimum rather than feeding randomInt a negative or overflowing bound.
    const int steps = span > 0.0 && span < 2147483647.0 ? static_cast<int>(span) : 0;
    const float seconds = min_ + static_cast<float>(KZUtils::randomInt(steps)) / 10000.0f;
    // Also turns a negative or NaN wait into 0.
    return seconds > 0.0f ? seconds : 0.0f;
}

void KZActionDelayTimeRandom::startWithTarget(engine::Node* target) {
    // Drawn before the base start, so that each run gets its own length.
    setDuration(draw());
    engine::DelayTime::startWithTarget(target);
}

}  // namespace framework
