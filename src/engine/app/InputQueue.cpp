/*
 * Turns mouse, wheel, device and scripted input into touch events in design points and holds them
 * until take(). Every source of a finger has its own 64-bit key, and the begin, move, end and
 * pinch helpers all go through emit(), which maps keys to the small ids handed on. Ctrl drags and
 * wheel pinches share the two pinch keys, so they must not overlap: a press ends a wheel pinch
 * first, and the wheel is ignored while a button is down. Call frameTick() before take() so a
 * pinch that ends goes out in the same frame.
 */
#include "engine/app/InputQueue.h"

#include <cmath>

namespace engine {

// Scans up from 0 for the lowest id not in use: with 0 and 2 taken it gives 1. The key must not
// hold an id yet, or the old one would stay in used_.
int InputQueue::acquire(int64_t key) {
    int id = 0;
    while (used_.count(id) != 0) {
        ++id;
    }
    used_.insert(id);
    ids_[key] = id;
    return id;
}

// Builds one event from all the points, so both fingers of a pinch arrive together. Points that do
// not fit the state of their key are dropped one by one.
void InputQueue::emit(InputEvent::Kind kind, std::initializer_list<std::pair<int64_t, Vec2>> points) {
    InputEvent event;
    event.kind = kind;
    for (const auto& [key, point] : points) {
        auto it = ids_.find(key);
        if (it == ids_.end()) {
            if (kind != InputEvent::Kind::TouchesBegan) {
                continue;  // a move or release of a finger that never went down
            }
            acquire(key);
            it = ids_.find(key);
        } else if (kind == InputEvent::Kind::TouchesBegan) {
            continue;  // already down
        }
        last_[key] = point;
        event.touches.push_back({it->second, point});
        if (kind == InputEvent::Kind::TouchesEnded || kind == InputEvent::Kind::TouchesCancelled) {
            // The id is read through the iterator, so it must be freed before the entry is erased.
            // The next finger to go down may get it again.
            used_.erase(it->second);
            ids_.erase(it);
            last_.erase(key);
        }
    }
    if (!event.touches.empty()) {
        events_.push_back(std::move(event));
    }
}

void InputQueue::begin(int64_t key, const Vec2& point) {
    emit(InputEvent::Kind::TouchesBegan, {{key, point}});
}
void InputQueue::move(int64_t key, const Vec2& point) {
    emit(InputEvent::Kind::TouchesMoved, {{key, point}});
}
void InputQueue::end(int64_t key, const Vec2& point) {
    emit(InputEvent::Kind::TouchesEnded, {{key, point}});
}

void InputQueue::beginPinch(const Vec2& centre, const Vec2& offset) {
    emit(InputEvent::Kind::TouchesBegan, {{kPinchKeyA, centre + offset}, {kPinchKeyB, centre - offset}});
}

void InputQueue::movePinch(const Vec2& centre, const Vec2& offset) {
    emit(InputEvent::Kind::TouchesMoved, {{kPinchKeyA, centre + offset}, {kPinchKeyB, centre - offset}});
}

// Lifts both fingers where they last were. The positions are copied into the argument list, so
// emit() can erase their entries in last_ meanwhile.
void InputQueue::endPinch() {
    const auto a = last_.find(kPinchKeyA);
    const auto b = last_.find(kPinchKeyB);
    if (a == last_.end() || b == last_.end()) {
        return;
    }
    emit(InputEvent::Kind::TouchesEnded, {{kPinchKeyA, a->second}, {kPinchKeyB, b->second}});
}

void InputQueue::mouseDown(const Vec2& pixel, bool ctrl) {
    if (mouse_ != Mouse::Up) {
        return;
    }
    // A ctrl press reuses the pinch keys; were they still down, its began event would be dropped.
    if (wheelPinch_) {
        endPinch();
        wheelPinch_ = false;
    }
    const Vec2 point = metrics_.viewToDesign(pixel);
    pressPoint_ = point;
    if (ctrl) {
        mouse_ = Mouse::CtrlPinch;
        pinchCentre_ = point;
        beginPinch(point, Vec2(kPinchRadius, 0));
    } else {
        mouse_ = Mouse::Finger;
        begin(kMouseKey, point);
    }
}

void InputQueue::mouseMove(const Vec2& pixel) {
    const Vec2 point = metrics_.viewToDesign(pixel);
    if (mouse_ == Mouse::Finger) {
        move(kMouseKey, point);
    } else if (mouse_ == Mouse::CtrlPinch) {
        // Pressed at (300, 200) and dragged to (350, 200), the offset is (150, 0) and the fingers
        // are at (450, 200) and (150, 200).
        movePinch(pinchCentre_, Vec2(kPinchRadius, 0) + (point - pressPoint_));
    }
}

void InputQueue::mouseUp(const Vec2& pixel) {
    if (mouse_ == Mouse::Finger) {
        end(kMouseKey, metrics_.viewToDesign(pixel));
    } else if (mouse_ == Mouse::CtrlPinch) {
        // endPinch() lifts from the last known positions, so the fingers are first moved to the
        // release point.
        mouseMove(pixel);
        endPinch();
    }
    mouse_ = Mouse::Up;
}

void InputQueue::mouseWheel(const Vec2& pixel, float steps) {
    if (mouse_ != Mouse::Up || steps == 0.0f) {
        return;
    }
    if (!wheelPinch_) {
        wheelPinch_ = true;
        pinchCentre_ = metrics_.viewToDesign(pixel);
        wheelRadius_ = kPinchRadius;
        beginPinch(pinchCentre_, Vec2(wheelRadius_, 0));
    }
    // Kept within sane bounds so a long scroll cannot put the fingers on top of each other or far off screen.
    wheelRadius_ = std::fmin(std::fmax(wheelRadius_ * std::pow(kWheelStep, steps), 4.0f), 4000.0f);
    // The centre stays where the gesture began, even if the pointer has moved since. Three steps
    // up from radius 100 give 100 * 1.1^3 = 133.1.
    movePinch(pinchCentre_, Vec2(wheelRadius_, 0));
    wheelIdle_ = 0;
}

// Negative keys belong to the mouse, the pinch and scripts, so a negative device id is ignored.
void InputQueue::fingerDown(int64_t deviceFinger, const Vec2& pixel) {
    if (deviceFinger >= 0) {
        begin(deviceFinger, metrics_.viewToDesign(pixel));
    }
}

void InputQueue::fingerMove(int64_t deviceFinger, const Vec2& pixel) {
    if (deviceFinger >= 0) {
        move(deviceFinger, metrics_.viewToDesign(pixel));
    }
}

void InputQueue::fingerUp(int64_t deviceFinger, const Vec2& pixel) {
    if (deviceFinger >= 0) {
        end(deviceFinger, metrics_.viewToDesign(pixel));
    }
}

void InputQueue::scriptedDown(int finger, const Vec2& point) {
    begin(kScriptKeyBase - finger, point);
}
void InputQueue::scriptedMove(int finger, const Vec2& point) {
    move(kScriptKeyBase - finger, point);
}
void InputQueue::scriptedUp(int finger, const Vec2& point) {
    end(kScriptKeyBase - finger, point);
}

void InputQueue::push(InputEvent::Kind kind) {
    InputEvent event;
    event.kind = kind;
    events_.push_back(std::move(event));
}

// One event carries all the fingers. With the state cleared, later moves and releases of fingers
// still held are ignored until they go down again.
void InputQueue::cancelAll() {
    InputEvent event;
    event.kind = InputEvent::Kind::TouchesCancelled;
    for (const auto& [key, id] : ids_) {
        event.touches.push_back({id, last_[key]});
    }
    ids_.clear();
    last_.clear();
    used_.clear();
    mouse_ = Mouse::Up;
    wheelPinch_ = false;
    if (!event.touches.empty()) {
        events_.push_back(std::move(event));
    }
}

void InputQueue::frameTick() {
    // mouseWheel() resets the count, so the eighth tick after the last wheel input ends the pinch.
    if (wheelPinch_ && ++wheelIdle_ >= kWheelIdleFrames) {
        endPinch();
        wheelPinch_ = false;
    }
}

std::vector<InputEvent> InputQueue::take() {
    std::vector<InputEvent> out;
    out.swap(events_);
    return out;
}

}  // namespace engine
