#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/base/Colors.h"
#include "engine/base/Geometry.h"
#include "engine/scene/ProgressTarget.h"

namespace engine {

/// An action that runs for its duration. Progress is the accumulated step time over the duration; the step on
/// which the time reaches the duration (within 10 microseconds, to absorb float rounding of frame times) sets the
/// end value exactly and returns the leftover.
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    bool isDone() const override { return done_; }
    float step(float dt) override;
    ActionInterval* clone() const override = 0;
    /// Seconds accumulated since the start.
    float getElapsed() const { return static_cast<float>(elapsed_); }

    /// The tolerance used when comparing accumulated time with a duration, seconds.
    static constexpr double kTimeEpsilon = 1e-5;

protected:
    explicit ActionInterval(float duration) { duration_ = duration > 0.0f ? duration : 0.0f; }

private:
    double elapsed_ = 0.0;
    bool done_ = false;
};

/// Runs actions one after another; the time left over by one goes to the next, and instant actions act on the
/// frame they are reached. Going back in progress (an ease overshooting below 0) is applied to the current
/// action only, and so is going past 1 (then to the last action).
class Sequence : public ActionInterval {
public:
    /// Autoreleased; null entries are skipped; an empty list gives an empty sequence that ends at once.
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Sequence* clone() const override;
    Sequence* reverse() const override;
    size_t size() const { return actions_.size(); }

private:
    Sequence() : ActionInterval(0.0f) {}
    std::vector<RefPtr<FiniteTimeAction>> actions_;
    std::vector<double> starts_;
    size_t current_ = 0;
    bool currentStarted_ = false;
};

/// Runs actions together; lasts as long as the longest.
class Spawn : public ActionInterval {
public:
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Spawn* clone() const override;
    Spawn* reverse() const override;

private:
    Spawn() : ActionInterval(0.0f) {}
    std::vector<RefPtr<FiniteTimeAction>> actions_;
    std::vector<uint8_t> finished_;
};

/// Runs an action `times` times in a row (each run starts from the state the previous left).
class Repeat : public ActionInterval {
    ENGINE_ACTION_FACTORY_ACCESS;

public:
    /// Autoreleased; null for a null inner action.
    static Repeat* create(FiniteTimeAction* inner, unsigned times);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Repeat* clone() const override;
    Repeat* reverse() const override;

private:
    Repeat(FiniteTimeAction* inner, unsigned times);
    RefPtr<FiniteTimeAction> inner_;
    unsigned times_;
    unsigned count_ = 0;
    bool innerRunning_ = false;
};

/// Runs an interval action again and again, passing the leftover of each run to the next. Never done.
class RepeatForever : public Action {
public:
    /// Autoreleased; null for a null inner action.
    static RepeatForever* create(ActionInterval* inner);

    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override { return false; }
    float step(float dt) override;
    RepeatForever* clone() const override;
    ActionInterval* getInnerAction() const { return inner_.get(); }

private:
    RefPtr<ActionInterval> inner_;
};

/// Waits.
class DelayTime : public ActionInterval {
    ENGINE_ACTION_FACTORY_ACCESS;

public:
    static DelayTime* create(float seconds);
    DelayTime* clone() const override;
    DelayTime* reverse() const override;

protected:
    explicit DelayTime(float seconds) : ActionInterval(seconds) {}
};

/// Moves the target to a position (points, parent space). Moves running at the same time add up: each applies
/// its own change on top of what the others did since its previous step.
class MoveTo : public ActionInterval {
    ENGINE_ACTION_FACTORY_ACCESS;

public:
    static MoveTo* create(float duration, const Vec2& position);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    MoveTo* clone() const override;

protected:
    MoveTo(float duration, const Vec2& end) : ActionInterval(duration), end_(end) {}
    Vec2 end_;
    Vec2 start_, to_, previous_;
};

/// Moves the target by an offset (points).
class MoveBy : public MoveTo {
    ENGINE_ACTION_FACTORY_ACCESS;

public:
    static MoveBy* create(float duration, const Vec2& delta);
    void startWithTarget(Node* target) override;
    MoveBy* clone() const override;
    MoveBy* reverse() const override;

private:
    MoveBy(float duration, const Vec2& delta) : MoveTo(duration, Vec2{}), delta_(delta) {}
    Vec2 delta_;
};

/// Scales the target to (sx, sy).
class ScaleTo : public ActionInterval {
    ENGINE_ACTION_FACTORY_ACCESS;

public:
    static ScaleTo* create(float duration, float scale) { return create(duration, scale, scale); }
    static ScaleTo* create(float duration, float sx, float sy);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ScaleTo* clone() const override;

protected:
    ScaleTo(float duration, float sx, float sy) : ActionInterval(duration), endX_(sx), endY_(sy) {}
    float startX_ = 1, startY_ = 1, endX_, endY_;
};

/// Multiplies the target's scale by (sx, sy).
class ScaleBy : public ScaleTo {
    ENGINE_ACTION_FACTORY_ACCESS;

public:
    static ScaleBy* create(float duration, float factor) { return create(duration, factor, factor); }
    static ScaleBy* create(float duration, float sx, float sy);
    void startWithTarget(Node* target) override;
    ScaleBy* clone() const override;
    ScaleBy* reverse() const override;

private:
    ScaleBy(float duration, float sx, float sy) : ScaleTo(duration, sx, sy), factorX_(sx), factorY_(sy) {}
    float factorX_, factorY_;
};

/// Rotates the target to an angle (degrees, clockwise) the short way round; ends exactly on the given angle.
class RotateTo : public ActionInterval {
    ENGINE_ACTION_FACTORY_ACCESS;

public:
    static RotateTo* create(float duration, float degrees) { return create(duration, degrees, degrees); }
    /// Separate rotation-skew x and y end angles.
    static RotateTo* create(float duration, float degreesX, float degreesY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateTo* clone() const override;

private:
    RotateTo(float duration, float x, float y) : ActionInterval(duration), endX_(x), endY_(y) {}
    float endX_, endY_, startX_ = 0, startY_ = 0, diffX_ = 0, diffY_ = 0;
};

/// Rotates the target by an angle (degrees, clockwise).
class RotateBy : public ActionInterval {
    ENGINE_ACTION_FACTORY_ACCESS;

public:
    static RotateBy* create(float duration, float degrees) { return create(duration, degrees, degrees); }
    static RotateBy* create(float duration, float degreesX, float degreesY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateBy* clone() const override;
    RotateBy* reverse() const override;

private:
    RotateBy(float duration, float x, float y) : ActionInterval(duration), deltaX_(x), deltaY_(y) {}
    float deltaX_, deltaY_, startX_ = 0, startY_ = 0;
};

/// Shears the target to skew angles (degrees).
class SkewTo : public ActionInterval {
    ENGINE_ACTION_FACTORY_ACCESS;

public:
    static SkewTo* create(float duration, float skewX, float skewY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    SkewTo* clone() const override;

protected:
    SkewTo(float duration, float x, float y) : ActionInterval(duration), endX_(x), endY_(y) {}
    float startX_ = 0, startY_ = 0, endX_, endY_;
};

/// Shears the target by skew angles (degrees).
class SkewBy : public SkewTo {
    ENGINE_ACTION_FACTORY_ACCESS;

public:
    static SkewBy* create(float duration, float deltaX, float deltaY);
    void startWithTarget(Node* target) override;
    SkewBy* clone() const override;
    SkewBy* reverse() const override;

private:
    SkewBy(float duration, float x, float y) : SkewTo(duration, x, y), deltaX_(x), deltaY_(y) {}
    float deltaX_, deltaY_;
};

/// Fades the target's own opacity to a value (rounded to the nearest step, clamped to 0..255).
class FadeTo : public ActionInterval {
    ENGINE_ACTION_FACTORY_ACCESS;

public:
    static FadeTo* create(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    FadeTo* clone() const override;

protected:
    FadeTo(float duration, uint8_t opacity) : ActionInterval(duration), end_(opacity) {}
    uint8_t start_ = 255, end_;
};

/// Fades to 255.
class FadeIn : public FadeTo {
    ENGINE_ACTION_FACTORY_ACCESS;

public:
    static FadeIn* create(float duration);
    FadeIn* clone() const override;
    Action* reverse() const override;

private:
    explicit FadeIn(float duration) : FadeTo(duration, 255) {}
};

/// Fades to 0.
class FadeOut : public FadeTo {
    ENGINE_ACTION_FACTORY_ACCESS;

public:
    static FadeOut* create(float duration);
    FadeOut* clone() const override;
    Action* reverse() const override;

private:
    explicit FadeOut(float duration) : FadeTo(duration, 0) {}
};

/// Tints the target's own colour to a value.
class TintTo : public ActionInterval {
    ENGINE_ACTION_FACTORY_ACCESS;

public:
    static TintTo* create(float duration, const Color3B& color);
    static TintTo* create(float duration, uint8_t r, uint8_t g, uint8_t b) { return create(duration, {r, g, b}); }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    TintTo* clone() const override;

protected:
    TintTo(float duration, const Color3B& color) : ActionInterval(duration), end_(color) {}
    Color3B start_, end_;
};

/// Tints the target's own colour by signed steps per channel (the result is clamped to 0..255).
class TintBy : public TintTo {
    ENGINE_ACTION_FACTORY_ACCESS;

public:
    static TintBy* create(float duration, int16_t dr, int16_t dg, int16_t db);
    void startWithTarget(Node* target) override;
    TintBy* clone() const override;
    TintBy* reverse() const override;

private:
    TintBy(float duration, int16_t dr, int16_t dg, int16_t db)
        : TintTo(duration, Color3B::WHITE), dr_(dr), dg_(dg), db_(db) {}
    int16_t dr_, dg_, db_;
};

/// Moves a ProgressTarget's percentage from its current value (or a given one) to a value. A target that is not
/// a ProgressTarget is reported once and left alone.
class ProgressTo : public ActionInterval {
    ENGINE_ACTION_FACTORY_ACCESS;

public:
    static ProgressTo* create(float duration, float percent);
    /// From `from` to `to` regardless of the current value.
    static ProgressTo* create(float duration, float from, float to);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ProgressTo* clone() const override;

private:
    ProgressTo(float duration, float from, float to, bool hasFrom)
        : ActionInterval(duration), from_(from), to_(to), hasFrom_(hasFrom) {}
    float from_, to_, start_ = 0;
    bool hasFrom_;
    ProgressTarget* progress_ = nullptr;
};

/// a + (b - a) t, exactly b at t = 1 (so an action's last step lands on its end value).
inline float lerpExact(float a, float b, float t) {
    return t == 1.0f ? b : a + (b - a) * t;
}

}  // namespace engine
