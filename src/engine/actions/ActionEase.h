/*
 * Wraps an interval action so that its progress is bent by a curve before it arrives. ActionEase
 * does the forwarding and leaves curve() to its subclasses: EaseCurve picks the formula at run
 * time from a type value, while the macro-made classes each fix one formula at compile time. The
 * ease keeps its own time as an interval action and drives the inner one through update() alone.
 * Objects come from the create() functions, which reject a null inner action before a constructor
 * can use it.
 */
#pragma once

#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/actions/Tween.h"

namespace engine {

/// Runs an inner interval action through an easing curve: same duration, the inner action sees curve(t).
class ActionEase : public ActionInterval {
public:
    // Starts the inner action on the same target, which it needs because update() is passed
    // straight to it.
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    // Narrows the return type, so cloning through an ActionEase pointer needs no cast.
    ActionEase* clone() const override = 0;
    // The ease keeps its reference; the caller gets a plain pointer.
    ActionInterval* getInnerAction() const { return inner_.get(); }
    /// The curve, t in [0, 1].
    virtual float curve(float t) const = 0;

protected:
    // The inner action must not be null, since its duration is read at once. That duration is
    // copied here, so a later setDuration() on the inner action does not change the ease.
    explicit ActionEase(ActionInterval* inner);
    // Holds a reference, so the inner action lives at least as long as the ease.
    RefPtr<ActionInterval> inner_;
};

/// An ease chosen by the timeline numbering (see tween::EaseType), with its parameters.
class EaseCurve : public ActionEase {
public:
    /// Autoreleased; null for a null inner action.
    static EaseCurve* create(ActionInterval* inner, tween::EaseType type, std::vector<float> params = {});
    // Clones the inner action as well, so that original and copy share no running state.
    EaseCurve* clone() const override;
    // Looks the formula up by type_ on each call, with params_ passed on as given.
    float curve(float t) const override { return tween::ease(type_, t, params_); }
    tween::EaseType getType() const { return type_; }

private:
    // Private, so that instances are made through create() with its null check and autorelease.
    EaseCurve(ActionInterval* inner, tween::EaseType type, std::vector<float> params)
        : ActionEase(inner), type_(type), params_(std::move(params)) {}
    tween::EaseType type_;
    std::vector<float> params_;
};

/// An ease with one parameter (a power rate or an elastic period).
class ActionEaseWithParam : public ActionEase {
public:
    float getParam() const { return param_; }

protected:
    // Stores the parameter before any curve() call; there is no setter, so it stays the same for
    // the life of the ease.
    ActionEaseWithParam(ActionInterval* inner, float param) : ActionEase(inner), param_(param) {}
    float param_;
};

// Defines a complete ease class from a name and an expression. The expression is pasted into
// curve(), so it must be written in terms of t. The closing brace has no semicolon, which each use
// supplies.
#define ENGINE_DEFINE_EASE(Name, expr)                                   \
    class Name : public ActionEase {                                     \
    public:                                                              \
        static Name* create(ActionInterval* inner) {                     \
            if (inner == nullptr) {                                      \
                return nullptr;                                          \
            }                                                            \
            auto* e = new Name(inner);                                   \
            e->autorelease();                                            \
            return e;                                                    \
        }                                                                \
        Name* clone() const override { return create(inner_->clone()); } \
        float curve(float t) const override { return expr; }             \
                                                                         \
    private:                                                             \
        explicit Name(ActionInterval* inner) : ActionEase(inner) {}      \
    }

// Same pattern with a parameter: the expression may also use param_, and defaultParam applies when
// create() gets none. clone() passes param_ on, so a copy keeps a value that differs from the
// default.
#define ENGINE_DEFINE_EASE_PARAM(Name, expr, defaultParam)                              \
    class Name : public ActionEaseWithParam {                                           \
    public:                                                                             \
        static Name* create(ActionInterval* inner, float param = defaultParam) {        \
            if (inner == nullptr) {                                                     \
                return nullptr;                                                         \
            }                                                                           \
            auto* e = new Name(inner, param);                                           \
            e->autorelease();                                                           \
            return e;                                                                   \
        }                                                                               \
        Name* clone() const override { return create(inner_->clone(), param_); }        \
        float curve(float t) const override { return expr; }                            \
                                                                                        \
    private:                                                                            \
        Name(ActionInterval* inner, float param) : ActionEaseWithParam(inner, param) {} \
    }

// clang-format off
ENGINE_DEFINE_EASE(EaseSineIn, tween::sineIn(t));
// Each use differs only in the tween function it names; timing, target handling and ownership come
// from ActionEase.
ENGINE_DEFINE_EASE(EaseSineOut, tween::sineOut(t));
ENGINE_DEFINE_EASE(EaseSineInOut, tween::sineInOut(t));
ENGINE_DEFINE_EASE(EaseQuadraticActionIn, tween::quadIn(t));
ENGINE_DEFINE_EASE(EaseQuadraticActionOut, tween::quadOut(t));
ENGINE_DEFINE_EASE(EaseQuadraticActionInOut, tween::quadInOut(t));
ENGINE_DEFINE_EASE(EaseCubicActionIn, tween::cubicIn(t));
ENGINE_DEFINE_EASE(EaseCubicActionOut, tween::cubicOut(t));
ENGINE_DEFINE_EASE(EaseCubicActionInOut, tween::cubicInOut(t));
ENGINE_DEFINE_EASE(EaseQuarticActionIn, tween::quartIn(t));
ENGINE_DEFINE_EASE(EaseQuarticActionOut, tween::quartOut(t));
ENGINE_DEFINE_EASE(EaseQuarticActionInOut, tween::quartInOut(t));
ENGINE_DEFINE_EASE(EaseQuinticActionIn, tween::quintIn(t));
ENGINE_DEFINE_EASE(EaseQuinticActionOut, tween::quintOut(t));
ENGINE_DEFINE_EASE(EaseQuinticActionInOut, tween::quintInOut(t));
ENGINE_DEFINE_EASE(EaseExponentialIn, tween::expoIn(t));
ENGINE_DEFINE_EASE(EaseExponentialOut, tween::expoOut(t));
ENGINE_DEFINE_EASE(EaseExponentialInOut, tween::expoInOut(t));
ENGINE_DEFINE_EASE(EaseCircleActionIn, tween::circIn(t));
ENGINE_DEFINE_EASE(EaseCircleActionOut, tween::circOut(t));
ENGINE_DEFINE_EASE(EaseCircleActionInOut, tween::circInOut(t));
// update() does not clamp what a curve returns, so a curve that leaves 0..1 on the way drives the
// inner action beyond its start or end value.
ENGINE_DEFINE_EASE(EaseBackIn, tween::backIn(t));
ENGINE_DEFINE_EASE(EaseBackOut, tween::backOut(t));
ENGINE_DEFINE_EASE(EaseBackInOut, tween::backInOut(t));
ENGINE_DEFINE_EASE(EaseBounceIn, tween::bounceIn(t));
ENGINE_DEFINE_EASE(EaseBounceOut, tween::bounceOut(t));
ENGINE_DEFINE_EASE(EaseBounceInOut, tween::bounceInOut(t));
/// Elastic eases; the parameter is the period (0.3 by default).
ENGINE_DEFINE_EASE_PARAM(EaseElasticIn, tween::elasticIn(t, param_), 0.3f);
// The period is read from param_ on each call, so create(inner) behaves like create(inner, 0.3f).
ENGINE_DEFINE_EASE_PARAM(EaseElasticOut, tween::elasticOut(t, param_), 0.3f);
ENGINE_DEFINE_EASE_PARAM(EaseElasticInOut, tween::elasticInOut(t, param_), 0.3f);
/// Power eases; the parameter is the rate (t^rate).
ENGINE_DEFINE_EASE_PARAM(EaseIn, tween::powerIn(t, param_), 2.0f);
// With the default rate of 2, EaseIn turns t = 0.5 into 0.25, so the inner action is a quarter
// done at half time.
ENGINE_DEFINE_EASE_PARAM(EaseOut, tween::powerOut(t, param_), 2.0f);
ENGINE_DEFINE_EASE_PARAM(EaseInOut, tween::powerInOut(t, param_), 2.0f);
// clang-format on

#undef ENGINE_DEFINE_EASE
#undef ENGINE_DEFINE_EASE_PARAM

}  // namespace engine
