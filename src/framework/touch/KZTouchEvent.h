#pragma once

#include <cstdint>

#include "engine/director/Touch.h"

namespace framework {

class KZBase;

/// What a touch callback is told: where the finger is and how it got there. Made for one callback and gone when it
/// returns; keep copies of the values, never the event. Lengths are design points; "world" is screen space.
struct KZTouchEvent {
    /// The touch in the node's parent space; during a drag the target position, which the will-move callback may
    /// change.
    float x = 0.0f, y = 0.0f;
    /// Parent-space point minus the one at touch start.
    float offsetX = 0.0f, offsetY = 0.0f;
    /// Screen location minus the one at touch start.
    float worldOffsetX = 0.0f, worldOffsetY = 0.0f;
    /// The largest |worldOffset| seen in this touch so far, this event included.
    float maxWorldOffsetX = 0.0f, maxWorldOffsetY = 0.0f;
    /// Screen location minus the previous event's.
    float deltaX = 0.0f, deltaY = 0.0f;
    /// Screen location minus the point where the drag last reversed.
    float turnOffsetX = 0.0f, turnOffsetY = 0.0f;
    /// Milliseconds since the touch began.
    std::int64_t elapsedMs = 0;
    engine::Touch* touch = nullptr;
    KZBase* base = nullptr;

    /// The node's current click flag; a callback may turn a click candidate into a non-click (or back).
    bool isClick() const;
    void setIsClick(bool click);

    // Swipe tests: d is the travel threshold, b the largest travel tolerated across the main axis, a / b the
    // smallest ratio of main-axis to cross-axis travel (a zero cross-axis travel counts as an infinite ratio).
    bool isDragOutLeft(float a, float b, float d) const;
    bool isDragOutRight(float a, float b, float d) const;
    bool isDragOutLeftRight(float a, float b, float d) const;
    bool isDragOutUp(float a, float b, float d) const;
    bool isDragOutDown(float a, float b, float d) const;
    bool isDragOutUpDown(float a, float b, float d) const;
    bool isDragOut(float a, float b, float d) const;

private:
    bool horizontalRatio(float a, float b) const;
    bool verticalRatio(float a, float b) const;
};

}  // namespace framework
