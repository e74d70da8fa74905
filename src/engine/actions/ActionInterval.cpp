/*
 * Turns frame time into progress for timed node actions and for the containers that nest them. The
 * base step() accumulates seconds and calls the virtual update() with progress up to 1. Property
 * actions capture a start state in startWithTarget() and interpolate from it, while Sequence,
 * Spawn and Repeat convert progress back to seconds and derive their children's progress from
 * that. So startWithTarget() has to come before update(), and again before a rerun. A child can
 * stop its container from inside an update, which is why the containers check getTarget() again
 * afterwards and give up on null.
 */
#include "engine/actions/ActionInterval.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

// The containers use the same tolerance as ActionInterval::step(), so a child boundary and the end
// of an action are judged alike.
constexpr double kEps = ActionInterval::kTimeEpsilon;

// Clamping comes after rounding, so an ease that overshoots to 262.4 gives 255 instead of wrapping
// round to 6. The bounds are long because std::lround returns long and std::clamp needs one common
// type.
uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Lets the create() functions dereference every entry without checking. Order and duplicates are
// kept.
template <typename T>
std::vector<FiniteTimeAction*> nonNull(const T& list) {
    std::vector<FiniteTimeAction*> out;
    for (FiniteTimeAction* a : list) {
        if (a != nullptr) {
            out.push_back(a);
        }
    }
    return out;
}

template <typename Container>
std::vector<FiniteTimeAction*> clonesOf(const Container& actions) {
    std::vector<FiniteTimeAction*> out;
    for (const auto& a : actions) {
        out.push_back(a->clone());
    }
    return out;
}

// Reverses of every action, or an empty list when one has none.
template <typename Container>
std::vector<FiniteTimeAction*> reversesOf(const Container& actions, bool backwards) {
    std::vector<FiniteTimeAction*> out;
    for (const auto& a : actions) {
        // reverse() is declared to return Action*, so the cast yields null both for an action
        // without a reverse and for one that is not finite, which a container could not hold.
        auto* r = dynamic_cast<FiniteTimeAction*>(a->reverse());
        // One irreversible child makes the whole container irreversible. Callers tell this empty
        // result from that of an empty container by looking at their own list.
        if (r == nullptr) {
            return {};
        }
        out.push_back(r);
    }
    // A sequence has to play its reversed children last to first; a spawn starts them together and
    // keeps their order.
    if (backwards) {
        std::reverse(out.begin(), out.end());
    }
    return out;
}

// Brings an angle difference into -180..180. fmod leaves a value strictly between -360 and 360
// with the sign of the input, so one correction is enough: 350 becomes -10 and -270 becomes 90.
// Exactly 180 or -180 keeps its direction.
float shortestTurn(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d > 180.0f) {
        d -= 360.0f;
    } else if (d < -180.0f) {
        d += 360.0f;
    }
    return d;
}

}  // namespace

// -- ActionInterval --------------------------------------------------------------------------------------------

void ActionInterval::startWithTarget(Node* target) {
    // Resetting both fields is what allows Repeat and RepeatForever to run the same object again.
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0.0;
    done_ = false;
}

// Returns the part of dt that was not used. With a duration of 1 s and 0.9 s elapsed, a step of
// 0.25 calls update(1) and returns 0.15. A duration of 0 finishes on the first step even for dt =
// 0, so the division further down never sees a zero duration.
float ActionInterval::step(float dt) {
    if (done_) {
        return dt;
    }
    // A negative dt counts as 0, so elapsed time never runs backwards.
    elapsed_ += std::max(0.0f, dt);
    if (elapsed_ + kEps >= duration_) {
        // Set before update(1), so code called from there already sees isDone() as true, and if it
        // restarts this action the fresh done_ = false is not overwritten.
        done_ = true;
        update(1.0f);
        // The tolerance can end the action slightly before its duration, which would make the
        // difference negative.
        return static_cast<float>(std::max(0.0, elapsed_ - duration_));
    }
    update(static_cast<float>(elapsed_ / duration_));
    return 0.0f;
}

// -- Sequence --------------------------------------------------------------------------------------------------

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

// starts_ holds the second at which each child begins, parallel to actions_. Durations 0.5, 0 and
// 1 give starts 0, 0.5 and 0.5 and a total of 1.5.
Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* seq = new Sequence();
    double total = 0.0;
    for (FiniteTimeAction* a : nonNull(actions)) {
        seq->actions_.emplace_back(a);
        seq->starts_.push_back(total);
        total += a->getDuration();
    }
    seq->duration_ = static_cast<float>(total);
    seq->autorelease();
    return seq;
}

// Children are not started here. update() starts each one when it is reached, so it captures the
// state its predecessors left behind.
void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
}

// Only a child that has been started and not yet finished is stopped. The flag is cleared first,
// so a nested stop() does not stop the child twice.
void Sequence::stop() {
    if (currentStarted_ && current_ < actions_.size()) {
        currentStarted_ = false;
        actions_[current_]->stop();
    }
    ActionInterval::stop();
}

// Finishes the children whose end has been reached, then gives the current one its partial
// progress. With durations 0.5 and 1, t = 0.5 means 0.75 s: the first child gets 1 and is stopped,
// the second is started and gets (0.75 - 0.5) / 1 = 0.25. One large step can pass through several
// children.
void Sequence::update(float t) {
    // Only exactly 1 ends the sequence; beyond 1 (an ease overshooting) the last action runs past its end.
    const bool finishing = t == 1.0f;
    const double time = finishing ? duration_ : static_cast<double>(t) * duration_;
    while (current_ < actions_.size()) {
        Node* target = getTarget();
        if (target == nullptr) {
            return;  // stopped, possibly by the step that just ran
        }
        FiniteTimeAction* a = actions_[current_].get();
        if (!currentStarted_) {
            a->startWithTarget(target);
            currentStarted_ = true;
        }
        const double start = starts_[current_];
        const double d = a->getDuration();
        // Keeps a timed last child open while t is above 1, so it can overshoot and return. With
        // durations 0.5 and 1, t = 1.1 means 1.65 s and the last child gets 1.15.
        const bool overshootsLast = t > 1.0f && d > 0.0 && current_ + 1 == actions_.size();
        // At exactly t = 1 the times are not compared, so rounding in the summed starts cannot
        // leave a child unfinished.
        if (finishing || (time + kEps >= start + d && !overshootsLast)) {
            a->update(1.0f);
            // If the child stopped this sequence, stop() has already dealt with the child, so the
            // bookkeeping below must not run again.
            if (getTarget() == nullptr) {
                return;
            }
            currentStarted_ = false;
            a->stop();
            ++current_;
            continue;
        }
        // A child without duration gets here only while the time lies before its start, as with
        // negative progress. It has nothing to interpolate and would divide by zero.
        if (d > 0.0) {
            a->update(static_cast<float>((time - start) / d));
        }
        break;
    }
}

Sequence* Sequence::clone() const {
    return create(clonesOf(actions_));
}

Sequence* Sequence::reverse() const {
    auto list = reversesOf(actions_, true);
    // An empty sequence reverses to an empty sequence; null is returned only when a child has no
    // reverse.
    return list.empty() && !actions_.empty() ? nullptr : create(list);
}

// -- Spawn -----------------------------------------------------------------------------------------------------

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* spawn = new Spawn();
    float longest = 0.0f;
    for (FiniteTimeAction* a : nonNull(actions)) {
        spawn->actions_.emplace_back(a);
        longest = std::max(longest, a->getDuration());
    }
    spawn->duration_ = longest;
    spawn->autorelease();
    return spawn;
}

// All children start before any is updated, and finished_ is cleared so that a rerun updates them
// all again.
void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    finished_.assign(actions_.size(), 0);
    for (auto& a : actions_) {
        a->startWithTarget(target);
    }
}

void Spawn::stop() {
    // finished_ is empty until the first start, so the second bound keeps an early stop() away
    // from children that never ran.
    for (size_t i = 0; i < actions_.size() && i < finished_.size(); ++i) {
        if (!finished_[i]) {
            finished_[i] = 1;
            actions_[i]->stop();
        }
    }
    ActionInterval::stop();
}

// The children share one clock. With durations 0.5 and 2, t = 0.5 means 1 s: the first child gets
// 1 and is stopped, the second gets 0.5.
void Spawn::update(float t) {
    // Only exactly 1 ends the spawn; beyond 1 (an ease overshooting) the actions as long as the spawn run past
    // their end and may come back.
    const bool finishing = t == 1.0f;
    const double time = finishing ? duration_ : static_cast<double>(t) * duration_;
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (getTarget() == nullptr) {
            return;
        }
        // A finished child stays finished even if an ease takes the progress back below its end.
        if (finished_[i]) {
            continue;
        }
        FiniteTimeAction* a = actions_[i].get();
        const double d = a->getDuration();
        // Only children that last as long as the spawn may run past 1. At t = 1.1 a 2 s child in a
        // 2 s spawn gets 1.1, while a 0.5 s child simply finishes.
        const bool overshoots = t > 1.0f && d > 0.0 && d + kEps >= duration_;
        if (finishing || (time + kEps >= d && !overshoots)) {
            a->update(1.0f);
            if (getTarget() == nullptr) {
                return;
            }
            finished_[i] = 1;
            a->stop();
        } else {
            a->update(static_cast<float>(time / d));
        }
    }
}

Spawn* Spawn::clone() const {
    return create(clonesOf(actions_));
}

Spawn* Spawn::reverse() const {
    auto list = reversesOf(actions_, false);
    return list.empty() && !actions_.empty() ? nullptr : create(list);
}

// -- Repeat ----------------------------------------------------------------------------------------------------

Repeat::Repeat(FiniteTimeAction* inner, unsigned times)
    : ActionInterval(static_cast<float>(static_cast<double>(inner->getDuration()) * times)),
      inner_(inner),
      times_(times) {}

Repeat* Repeat::create(FiniteTimeAction* inner, unsigned times) {
    // This has to come before construction, because the constructor reads the inner action's
    // duration.
    if (inner == nullptr) {
        return nullptr;
    }
    return makeAutoreleased<Repeat>(inner, times);
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    count_ = 0;
    innerRunning_ = false;
}

void Repeat::stop() {
    if (innerRunning_) {
        innerRunning_ = false;
        inner_->stop();
    }
    ActionInterval::stop();
}

void Repeat::update(float t) {
    // Unlike Sequence and Spawn, progress above 1 also finishes, so an overshooting ease completes
    // the remaining runs and later updates do nothing.
    const bool finishing = t >= 1.0f;
    const double d = inner_->getDuration();
    const double time = finishing ? duration_ : static_cast<double>(t) * duration_;
    while (count_ < times_) {
        Node* target = getTarget();
        if (target == nullptr) {
            return;
        }
        if (!innerRunning_) {
            inner_->startWithTarget(target);
            innerRunning_ = true;
        }
        if (finishing || time + kEps >= (count_ + 1) * d) {
            inner_->update(1.0f);
            // The inner action may have stopped this repeat, in which case stop() has already
            // stopped it and the run is not counted.
            if (getTarget() == nullptr) {
                return;
            }
            innerRunning_ = false;
            inner_->stop();
            ++count_;
            continue;
        }
        inner_->update(static_cast<float>((time - count_ * d) / d));
        break;
    }
}

Repeat* Repeat::clone() const {
    return create(inner_->clone(), times_);
}

Repeat* Repeat::reverse() const {
    auto* r = dynamic_cast<FiniteTimeAction*>(inner_->reverse());
    return r != nullptr ? create(r, times_) : nullptr;
}

// -- RepeatForever ---------------------------------------------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* inner) {
    if (inner == nullptr) {
        return nullptr;
    }
    auto* r = new RepeatForever();
    r->inner_ = inner;
    r->autorelease();
    return r;
}

// The inner action is started here rather than on demand, because step() drives it directly.
void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    inner_->stop();
    Action::stop();
}

// With an inner duration of 0.5 s, a step of 1.2 completes a run with 0.7 left, then another with
// 0.2 left, and starts a third that takes the 0.2. The result is 0 because an endless action uses
// up the whole step.
float RepeatForever::step(float dt) {
    float left = inner_->step(dt);
    // Each finished run hands its leftover to the next; a bound keeps tiny durations from spinning, and an inner
    // action without duration runs once per frame.
    for (int runs = 0; inner_->isDone() && runs < 1000; ++runs) {
        Node* target = getTarget();
        if (target == nullptr) {
            return 0.0f;
        }
        inner_->startWithTarget(target);
        // The restarted action is left unstepped, so its next run happens on the next frame.
        if (inner_->getDuration() <= 0.0f) {
            break;
        }
        left = inner_->step(left);
    }
    return 0.0f;
}

RepeatForever* RepeatForever::clone() const {
    return create(inner_->clone());
}

// -- DelayTime -------------------------------------------------------------------------------------------------

DelayTime* DelayTime::create(float seconds) {
    return makeAutoreleased<DelayTime>(seconds);
}
DelayTime* DelayTime::clone() const {
    return create(duration_);
}
// A wait is its own reverse.
DelayTime* DelayTime::reverse() const {
    return create(duration_);
}

// -- MoveTo / MoveBy -------------------------------------------------------------------------------------------

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return makeAutoreleased<MoveTo>(duration, position);
}

// to_ is a working copy of the destination that update() may shift. end_ keeps the configured
// value, which clone() and the next start rely on.
void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getPosition();
    to_ = end_;
}

// Moving x from 0 to 100, t = 0.5 sets 50. If something else then moves the node to 60, the drift
// of 10 shifts the path to 10..110, so t = 0.6 sets 70 and the move ends at 110.
void MoveTo::update(float t) {
    Node* target = getTarget();
    if (target == nullptr) {
        return;
    }
    // Another action (or code) moved the node since our previous step: carry that change along.
    const Vec2 drift = target->getPosition() - previous_;
    if (drift != Vec2::ZERO) {
        start_ += drift;
        to_ += drift;
    }
    const Vec2 p{lerpExact(start_.x, to_.x, t), lerpExact(start_.y, to_.y, t)};
    target->setPosition(p);
    // Read back instead of copying p, so that a difference between the value set and the value
    // reported is not taken for drift on the next update.
    previous_ = target->getPosition();
}

MoveTo* MoveTo::clone() const {
    return create(duration_, end_);
}

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    return makeAutoreleased<MoveBy>(duration, delta);
}

void MoveBy::startWithTarget(Node* target) {
    MoveTo::startWithTarget(target);
    // Must follow the base call, which captures start_ and fills to_ with an end_ that has no
    // meaning for a relative move.
    to_ = start_ + delta_;
}

MoveBy* MoveBy::clone() const {
    return create(duration_, delta_);
}
MoveBy* MoveBy::reverse() const {
    return create(duration_, -delta_);
}

// -- ScaleTo / ScaleBy -----------------------------------------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float sx, float sy) {
    return makeAutoreleased<ScaleTo>(duration, sx, sy);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

// Writes absolute values computed from the captured start. Unlike with MoveTo, a scale set
// elsewhere during the run is overwritten by the next update.
void ScaleTo::update(float t) {
    if (Node* target = getTarget()) {
        target->setScale(lerpExact(startX_, endX_, t), lerpExact(startY_, endY_, t));
    }
}

ScaleTo* ScaleTo::clone() const {
    return create(duration_, endX_, endY_);
}

ScaleBy* ScaleBy::create(float duration, float sx, float sy) {
    return makeAutoreleased<ScaleBy>(duration, sx, sy);
}

// The end is computed again on each start from the unchanged factors, so reruns compound: a factor
// of 2 repeated three times takes a scale of 1 to 2, 4 and 8.
void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    endX_ = startX_ * factorX_;
    endY_ = startY_ * factorY_;
}

ScaleBy* ScaleBy::clone() const {
    return create(duration_, factorX_, factorY_);
}

// A factor of 4 reverses to 0.25. A factor of 0 on either axis has no inverse, so the result is
// null and a container holding this action cannot be reversed either.
ScaleBy* ScaleBy::reverse() const {
    return factorX_ != 0.0f && factorY_ != 0.0f ? create(duration_, 1.0f / factorX_, 1.0f / factorY_) : nullptr;
}

// -- RotateTo / RotateBy ---------------------------------------------------------------------------------------

RotateTo* RotateTo::create(float duration, float x, float y) {
    return makeAutoreleased<RotateTo>(duration, x, y);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getRotationSkewX();
    startY_ = target->getRotationSkewY();
    // From 350 to 10 the raw difference is -340, which becomes a turn of +20 through 360.
    diffX_ = shortestTurn(endX_ - startX_);
    diffY_ = shortestTurn(endY_ - startY_);
}

void RotateTo::update(float t) {
    if (Node* target = getTarget()) {
        // The interpolation can approach an equivalent angle such as 370, so the last step writes
        // the requested 10 itself.
        target->setRotationSkewX(t == 1.0f ? endX_ : startX_ + diffX_ * t);
        target->setRotationSkewY(t == 1.0f ? endY_ : startY_ + diffY_ * t);
    }
}

RotateTo* RotateTo::clone() const {
    return create(duration_, endX_, endY_);
}

RotateBy* RotateBy::create(float duration, float x, float y) {
    return makeAutoreleased<RotateBy>(duration, x, y);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getRotationSkewX();
    startY_ = target->getRotationSkewY();
}

// The angle is not reduced to the short way round, so a delta of 720 makes two full turns.
void RotateBy::update(float t) {
    if (Node* target = getTarget()) {
        target->setRotationSkewX(lerpExact(startX_, startX_ + deltaX_, t));
        target->setRotationSkewY(lerpExact(startY_, startY_ + deltaY_, t));
    }
}

RotateBy* RotateBy::clone() const {
    return create(duration_, deltaX_, deltaY_);
}
RotateBy* RotateBy::reverse() const {
    return create(duration_, -deltaX_, -deltaY_);
}

// -- SkewTo / SkewBy -------------------------------------------------------------------------------------------

SkewTo* SkewTo::create(float duration, float x, float y) {
    return makeAutoreleased<SkewTo>(duration, x, y);
}

void SkewTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getSkewX();
    startY_ = target->getSkewY();
}

void SkewTo::update(float t) {
    if (Node* target = getTarget()) {
        target->setSkewX(lerpExact(startX_, endX_, t));
        target->setSkewY(lerpExact(startY_, endY_, t));
    }
}

SkewTo* SkewTo::clone() const {
    return create(duration_, endX_, endY_);
}

SkewBy* SkewBy::create(float duration, float x, float y) {
    return makeAutoreleased<SkewBy>(duration, x, y);
}

// The base call has to capture the start angles first. The end angles depend on them, which is why
// clone() and reverse() work from the deltas.
void SkewBy::startWithTarget(Node* target) {
    SkewTo::startWithTarget(target);
    endX_ = startX_ + deltaX_;
    endY_ = startY_ + deltaY_;
}

SkewBy* SkewBy::clone() const {
    return create(duration_, deltaX_, deltaY_);
}
SkewBy* SkewBy::reverse() const {
    return create(duration_, -deltaX_, -deltaY_);
}

// -- Fade ------------------------------------------------------------------------------------------------------

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    return makeAutoreleased<FadeTo>(duration, opacity);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getOpacity();
}

// Each step is computed from start_ rather than from the current opacity, so rounding does not
// build up. From 255 to 0, t = 0.25 gives 191.25, set as 191.
void FadeTo::update(float t) {
    if (Node* target = getTarget()) {
        target->setOpacity(toByte(lerpExact(start_, end_, t)));
    }
}

FadeTo* FadeTo::clone() const {
    return create(duration_, end_);
}

FadeIn* FadeIn::create(float duration) {
    return makeAutoreleased<FadeIn>(duration);
}
FadeIn* FadeIn::clone() const {
    return create(duration_);
}
// The reverse fades to 0, not back to the opacity the node had before the fade-in.
Action* FadeIn::reverse() const {
    return FadeOut::create(duration_);
}

FadeOut* FadeOut::create(float duration) {
    return makeAutoreleased<FadeOut>(duration);
}
FadeOut* FadeOut::clone() const {
    return create(duration_);
}
Action* FadeOut::reverse() const {
    return FadeIn::create(duration_);
}

// -- Tint ------------------------------------------------------------------------------------------------------

TintTo* TintTo::create(float duration, const Color3B& color) {
    return makeAutoreleased<TintTo>(duration, color);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getColor();
}

void TintTo::update(float t) {
    if (Node* target = getTarget()) {
        target->setColor({toByte(lerpExact(start_.r, end_.r, t)), toByte(lerpExact(start_.g, end_.g, t)),
                          toByte(lerpExact(start_.b, end_.b, t))});
    }
}

TintTo* TintTo::clone() const {
    return create(duration_, end_);
}

TintBy* TintBy::create(float duration, int16_t dr, int16_t dg, int16_t db) {
    return makeAutoreleased<TintBy>(duration, dr, dg, db);
}

// The sum is formed in int and clamped here, once per start. A red of 200 with a step of 100 aims
// at 255, so running the reverse afterwards ends at 155 and not at 200.
void TintBy::startWithTarget(Node* target) {
    TintTo::startWithTarget(target);
    end_ = {toByte(static_cast<float>(start_.r + dr_)), toByte(static_cast<float>(start_.g + dg_)),
            toByte(static_cast<float>(start_.b + db_))};
}

TintBy* TintBy::clone() const {
    return create(duration_, dr_, dg_, db_);
}

TintBy* TintBy::reverse() const {
    // Negating an int16_t promotes it to int, hence the casts back.
    return create(duration_, static_cast<int16_t>(-dr_), static_cast<int16_t>(-dg_), static_cast<int16_t>(-db_));
}

// -- ProgressTo ------------------------------------------------------------------------------------------------

ProgressTo* ProgressTo::create(float duration, float percent) {
    // The 0 is only a filler: hasFrom_ = false makes startWithTarget() read the current percentage
    // instead.
    return makeAutoreleased<ProgressTo>(duration, 0.0f, percent, false);
}

ProgressTo* ProgressTo::create(float duration, float from, float to) {
    return makeAutoreleased<ProgressTo>(duration, from, to, true);
}

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    progress_ = dynamic_cast<ProgressTarget*>(target);
    ENGINE_CHECK(progress_ != nullptr, "ProgressTo runs only on a node with a percentage (ProgressTarget)");
    // Also copes with a null progress_, so the action can run out its time on an unsuitable node
    // while update() does nothing.
    start_ = hasFrom_ || progress_ == nullptr ? from_ : progress_->getPercentage();
}

void ProgressTo::update(float t) {
    // progress_ is not cleared when the action stops, so the target is checked as well.
    if (progress_ != nullptr && getTarget() != nullptr) {
        progress_->setPercentage(lerpExact(start_, to_, t));
    }
}

ProgressTo* ProgressTo::clone() const {
    // Picks the matching overload, so a copy without a fixed start still reads the percentage of
    // the node it runs on.
    return hasFrom_ ? create(duration_, from_, to_) : create(duration_, to_);
}

}  // namespace engine
