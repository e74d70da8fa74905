/*
 * Turns mouse, wheel, device and scripted input into touch batches for the director, all through
 * send, which uses down_ to drop events that do not fit a finger's state. Ctrl-drag and wheel
 * pinches drive two made-up fingers under one shared pair of keys, so only one of these gestures
 * can run at a time. frameTick has to run once a frame for a wheel pinch to end by itself.
 */
#include "engine/app/WindowInput.h"

#include <cmath>
#include <vector>

#include "engine/director/Director.h"

namespace engine {

void WindowInput::setViewMetrics(const ViewMetrics& metrics) {
    // A scale of zero or less falls back to 1, so that pinch radii do not collapse to zero pixels.
    scale_ = metrics.scaleX > 0 ? metrics.scaleX : 1.0f;
    director_.setFrameSize(metrics.frameSize.width, metrics.frameSize.height);
}

void WindowInput::send(EventTouch::EventCode code, std::initializer_list<std::pair<int64_t, Vec2>> fingers,
                       bool inDesign) {
    using Code = EventTouch::EventCode;
    std::vector<PlatformTouch> touches;
    for (const auto& [key, at] : fingers) {
        const bool isDown = down_.count(key) != 0;
        if (code == Code::BEGAN ? isDown : !isDown) {
            continue;  // a second press of a finger that is down, or a move or release of one that is not
        }
        if (code == Code::ENDED || code == Code::CANCELLED) {
            down_.erase(key);
        } else {
            // The last position is kept so that endPinch can lift both fingers where they are.
            down_[key] = at;
        }
        touches.push_back(PlatformTouch{key, at.x, at.y});
    }
    if (touches.empty()) {
        return;
    }
    if (inDesign) {
        director_.queueTouchesInDesign(code, touches);
    } else {
        director_.queueTouches(code, touches);
    }
}

void WindowInput::beginPinch(const Vec2& centre, const Vec2& offset) {
    send(EventTouch::EventCode::BEGAN, {{kPinchKeyA, centre + offset}, {kPinchKeyB, centre - offset}}, false);
}

void WindowInput::movePinch(const Vec2& centre, const Vec2& offset) {
    send(EventTouch::EventCode::MOVED, {{kPinchKeyA, centre + offset}, {kPinchKeyB, centre - offset}}, false);
}

void WindowInput::endPinch() {
    const auto a = down_.find(kPinchKeyA);
    const auto b = down_.find(kPinchKeyB);
    // With no recorded position for the fingers, as after cancelAll, there is nothing to lift.
    if (a == down_.end() || b == down_.end()) {
        return;
    }
    send(EventTouch::EventCode::ENDED, {{kPinchKeyA, a->second}, {kPinchKeyB, b->second}}, false);
}

void WindowInput::mouseDown(const Vec2& pixel, bool ctrl) {
    if (mouse_ != Mouse::Up) {
        return;
    }
    // The wheel pinch uses the same two keys as the ctrl pinch. Were it still down, send would
    // drop the new BEGAN as a second press.
    if (wheelPinch_) {
        endPinch();
        wheelPinch_ = false;
    }
    pressPixel_ = pixel;
    if (ctrl) {
        mouse_ = Mouse::CtrlPinch;
        pinchCentre_ = pixel;
        beginPinch(pixel, Vec2(kPinchRadius * pixelsPerPoint(), 0));
    } else {
        mouse_ = Mouse::Finger;
        send(EventTouch::EventCode::BEGAN, {{kMouseKey, pixel}}, false);
    }
}

void WindowInput::mouseMove(const Vec2& pixel) {
    if (mouse_ == Mouse::Finger) {
        send(EventTouch::EventCode::MOVED, {{kMouseKey, pixel}}, false);
    } else if (mouse_ == Mouse::CtrlPinch) {
        // The offset is the starting radius plus the pointer's travel since the press. At scale 2
        // it starts at 200 pixels; a pointer 50 pixels further right makes it 250, and the second
        // finger goes as far to the left.
        movePinch(pinchCentre_, Vec2(kPinchRadius * pixelsPerPoint(), 0) + (pixel - pressPixel_));
    }
}

void WindowInput::mouseUp(const Vec2& pixel) {
    if (mouse_ == Mouse::Finger) {
        send(EventTouch::EventCode::ENDED, {{kMouseKey, pixel}}, false);
    } else if (mouse_ == Mouse::CtrlPinch) {
        // endPinch takes no position and lifts the fingers where they were last recorded, so the
        // release pixel has to be applied as a move first.
        mouseMove(pixel);
        endPinch();
    }
    mouse_ = Mouse::Up;
}

void WindowInput::mouseWheel(const Vec2& pixel, float steps) {
    if (mouse_ != Mouse::Up || steps == 0.0f) {
        return;
    }
    if (!wheelPinch_) {
        wheelPinch_ = true;
        pinchCentre_ = pixel;
        wheelRadius_ = kPinchRadius;
        beginPinch(pinchCentre_, Vec2(wheelRadius_ * pixelsPerPoint(), 0));
    }
    // Kept within sane bounds so a long scroll cannot put the fingers on top of each other or far off screen.
    wheelRadius_ = std::fmin(std::fmax(wheelRadius_ * std::pow(kWheelStep, steps), 4.0f), 4000.0f);
    // The centre stays where the first wheel step came, even if the pointer has moved since. Two
    // steps up take the radius from 100 to 110 to 121 points.
    movePinch(pinchCentre_, Vec2(wheelRadius_ * pixelsPerPoint(), 0));
    wheelIdle_ = 0;
}

void WindowInput::fingerDown(int64_t deviceFinger, const Vec2& pixel) {
    // Negative keys belong to the mouse, the pinches and the scripted fingers, so a negative
    // device id is ignored rather than mixed up with them.
    if (deviceFinger >= 0) {
        send(EventTouch::EventCode::BEGAN, {{deviceFinger, pixel}}, false);
    }
}

void WindowInput::fingerMove(int64_t deviceFinger, const Vec2& pixel) {
    if (deviceFinger >= 0) {
        send(EventTouch::EventCode::MOVED, {{deviceFinger, pixel}}, false);
    }
}

void WindowInput::fingerUp(int64_t deviceFinger, const Vec2& pixel) {
    if (deviceFinger >= 0) {
        send(EventTouch::EventCode::ENDED, {{deviceFinger, pixel}}, false);
    }
}

void WindowInput::scriptedDown(int finger, const Vec2& point) {
    // Finger 0 gets key -1000 and finger 1 gets -1001, clear of the mouse and pinch keys.
    send(EventTouch::EventCode::BEGAN, {{kScriptKeyBase - finger, point}}, true);
}
void WindowInput::scriptedMove(int finger, const Vec2& point) {
    send(EventTouch::EventCode::MOVED, {{kScriptKeyBase - finger, point}}, true);
}
void WindowInput::scriptedUp(int finger, const Vec2& point) {
    send(EventTouch::EventCode::ENDED, {{kScriptKeyBase - finger, point}}, true);
}

void WindowInput::key(KeyCode code) {
    director_.queueKey(code, true);
    director_.queueKey(code, false);
}

void WindowInput::lifecycle(AppEvent event) {
    if (lifecycle_) {
        lifecycle_(event);
    }
}

// Sends no ENDED events; the director is asked to cancel instead. With down_ empty, later moves
// and releases of the old fingers are dropped by send until they are pressed again.
void WindowInput::cancelAll() {
    down_.clear();
    mouse_ = Mouse::Up;
    wheelPinch_ = false;
    director_.queueCancelAllTouches();
}

void WindowInput::frameTick() {
    // mouseWheel sets the count back to 0, so the pinch lifts on the eighth tick in a row without
    // a wheel step.
    if (wheelPinch_ && ++wheelIdle_ >= kWheelIdleFrames) {
        endPinch();
        wheelPinch_ = false;
    }
}

}  // namespace engine
