/*
 * Keeps the click flag in the node's KZBase, so a change outlives the event, and judges swipes by
 * travel, sideways drift and the ratio between the axes.
 */
#include "framework/touch/KZTouchEvent.h"

#include <cmath>

#include "framework/touch/KZBase.h"

namespace framework {

bool KZTouchEvent::isClick() const {
    return base != nullptr && base->isClick();
}

void KZTouchEvent::setIsClick(bool click) {
    if (base != nullptr) {
        base->setIsClick(click);
    }
}

bool KZTouchEvent::horizontalRatio(float a, float b) const {
    // Division by a zero cross-axis travel gives +inf, which passes.
    return std::fabs(worldOffsetX) / std::fabs(worldOffsetY) > a / b;
}

// With no travel on either axis, 0 / 0 gives NaN and the test is false.
bool KZTouchEvent::verticalRatio(float a, float b) const {
    return std::fabs(worldOffsetY) / std::fabs(worldOffsetX) > a / b;
}

// With a = 60, b = 30, d = 50, an offset of (-80, 20) passes, as 80 / 20 = 4 exceeds 2. Drift is
// the touch's maximum, so straying 30 once fails it even after the finger returns.
bool KZTouchEvent::isDragOutLeft(float a, float b, float d) const {
    return worldOffsetX < -d && maxWorldOffsetY < b && horizontalRatio(a, b);
}

bool KZTouchEvent::isDragOutRight(float a, float b, float d) const {
    return worldOffsetX > d && maxWorldOffsetY < b && horizontalRatio(a, b);
}

bool KZTouchEvent::isDragOutLeftRight(float a, float b, float d) const {
    return std::fabs(worldOffsetX) > d && maxWorldOffsetY < b && horizontalRatio(a, b);
}

// Screen y grows upwards, so up is positive.
bool KZTouchEvent::isDragOutUp(float a, float b, float d) const {
    return worldOffsetY > d && maxWorldOffsetX < b && verticalRatio(a, b);
}

bool KZTouchEvent::isDragOutDown(float a, float b, float d) const {
    return worldOffsetY < -d && maxWorldOffsetX < b && verticalRatio(a, b);
}

bool KZTouchEvent::isDragOutUpDown(float a, float b, float d) const {
    return std::fabs(worldOffsetY) > d && maxWorldOffsetX < b && verticalRatio(a, b);
}

bool KZTouchEvent::isDragOut(float a, float b, float d) const {
    return isDragOutLeftRight(a, b, d) || isDragOutUpDown(a, b, d);
}

}  // namespace framework
