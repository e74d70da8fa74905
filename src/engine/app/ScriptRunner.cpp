/*
 * Plays a parsed script one frame at a time. Each beginFrame() first lets advance() carry on the
 * command in progress, then starts further commands until one needs more frames, a screenshot or
 * quit ends the frame, or the script runs out. At most one command is in progress: active_ says
 * which kind, and steps_, step_ and current_ hold its progress and data. Touches, keys and
 * lifecycle changes go straight to the input, while screenshots, drops, said text and quit go back
 * to the caller in the result.
 */
#include "engine/app/ScriptRunner.h"

#include <cmath>
#include <limits>

namespace engine {

// Rounds to the nearest frame, so less than half a frame gives 0. The negated test also catches
// NaN, and the upper limit keeps the cast to int in range.
int ScriptRunner::framesFor(float seconds) {
    const double frames = std::round(static_cast<double>(seconds) * kFramesPerSecond);
    if (!(frames > 0)) {
        return 0;
    }
    return frames < std::numeric_limits<int>::max() ? static_cast<int>(frames) : std::numeric_limits<int>::max();
}

void ScriptRunner::pinchAt(WindowInput& input, float t, bool first, bool last) {
    const Vec2 centre(current_.x, current_.y);
    const float radius = WindowInput::kPinchRadius * (1.0f + (current_.scale - 1.0f) * t);
    const Vec2 a = centre + Vec2(radius, 0), b = centre - Vec2(radius, 0);
    if (first) {
        input.scriptedDown(0, a);
        input.scriptedDown(1, b);
    } else {
        input.scriptedMove(0, a);
        input.scriptedMove(1, b);
    }
    if (last) {
        input.scriptedUp(0, a);
        input.scriptedUp(1, b);
    }
}

// Returns true once nothing is in progress, so the next command can start in the same frame.
bool ScriptRunner::advance(WindowInput& input) {
    switch (active_) {
        case Active::None:
            return true;
        case Active::Wait:
            // A wait of 3 begun in frame 10 returns false in frames 11 and 12 and lets the script
            // go on in frame 13.
            if (--steps_ > 0) {
                return false;
            }
            break;
        case Active::TapRelease:
            input.scriptedUp(current_.finger, Vec2(current_.x, current_.y));
            break;
        case Active::Drag: {
            ++step_;
            const float t = static_cast<float>(step_) / static_cast<float>(steps_);
            const Vec2 from(current_.x, current_.y), to(current_.x2, current_.y2);
            // The last step takes the end point itself, so rounding cannot leave the finger beside
            // it. In a 4-step drag from x 100 to 300, step 1 is at 150.
            const Vec2 at = step_ == steps_ ? to : from + (to - from) * t;
            input.scriptedMove(current_.finger, at);
            if (step_ < steps_) {
                return false;
            }
            input.scriptedUp(current_.finger, at);
            break;
        }
        case Active::Pinch:
            ++step_;
            pinchAt(input, static_cast<float>(step_) / static_cast<float>(steps_), false, step_ == steps_);
            if (step_ < steps_) {
                return false;
            }
            break;
    }
    active_ = Active::None;
    return true;
}

ScriptRunner::FrameResult ScriptRunner::beginFrame(WindowInput& input) {
    FrameResult result;
    if (!advance(input)) {
        return result;
    }
    // Commands that take no time run together in one frame, in script order.
    while (next_ < script_.commands.size() && active_ == Active::None) {
        const ScriptCommand& c = script_.commands[next_++];
        using Kind = ScriptCommand::Kind;
        switch (c.kind) {
            case Kind::Wait:
                // A wait of 0 sets nothing active, so the loop goes straight on to the next
                // command.
                steps_ = c.frames >= 0 ? c.frames : framesFor(c.seconds);
                if (steps_ > 0) {
                    active_ = Active::Wait;
                }
                break;
            case Kind::Tap:
                current_ = c;
                input.scriptedDown(c.finger, Vec2(c.x, c.y));
                active_ = Active::TapRelease;
                break;
            case Kind::Press:
                input.scriptedDown(c.finger, Vec2(c.x, c.y));
                break;
            case Kind::Move:
                input.scriptedMove(c.finger, Vec2(c.x, c.y));
                break;
            case Kind::Release:
                input.scriptedUp(c.finger, Vec2(c.x, c.y));
                break;
            case Kind::Drag:
                current_ = c;
                step_ = 0;
                // At least one step, so a drag of 0 seconds still reaches its end on the next
                // frame and advance() never divides by zero.
                steps_ = framesFor(c.seconds) > 0 ? framesFor(c.seconds) : 1;
                input.scriptedDown(c.finger, Vec2(c.x, c.y));
                active_ = Active::Drag;
                break;
            case Kind::Pinch:
                current_ = c;
                step_ = 0;
                steps_ = framesFor(c.seconds) > 0 ? framesFor(c.seconds) : 1;
                // At t = 0 the scale has no effect, so the fingers go down kPinchRadius from the
                // centre.
                pinchAt(input, 0.0f, true, false);
                active_ = Active::Pinch;
                break;
            case Kind::KeyBack:
                input.key(KeyCode::KEY_BACK);
                break;
            case Kind::KeyMenu:
                input.key(KeyCode::KEY_MENU);
                break;
            case Kind::Screenshot:
                // The shot shows this frame as drawn; what follows in the script starts on the next frame.
                result.screenshots.push_back(c.file);
                return result;
            case Kind::Background:
                input.lifecycle(AppEvent::Background);
                break;
            case Kind::Foreground:
                input.lifecycle(AppEvent::Foreground);
                break;
            case Kind::Drop:
                result.drops.push_back(c.file);
                break;
            case Kind::Say:
                result.said.push_back(c.file);
                break;
            case Kind::Quit:
                result.quit = true;
                // Skips the remaining commands, so a later call starts nothing more.
                next_ = script_.commands.size();
                active_ = Active::None;
                return result;
        }
    }
    return result;
}

}  // namespace engine
