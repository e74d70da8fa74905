#include "framework/touch/detail/NodeGeometry.h"

#include <cmath>

namespace framework::detail {

bool isVisibleInParent(const engine::Node* node) {
    for (const engine::Node* n = node; n != nullptr; n = n->getParent()) {
        if (!n->isVisible()) {
            return false;
        }
    }
    return true;
}

engine::Vec2 nodeToWorldScale(const engine::Node* node) {
    if (node == nullptr) {
        return {1.0f, 1.0f};
    }
    const engine::AffineTransform& t = node->getNodeToWorldTransform();
    return {std::sqrt(t.a * t.a + t.b * t.b), std::sqrt(t.c * t.c + t.d * t.d)};
}

engine::Vec2 nodeToWorldRotationXY(const engine::Node* node) {
    if (node == nullptr) {
        return {};
    }
    // Clockwise positive with y up: the x axis goes to (cos, -sin), the y axis to (sin, cos).
    const engine::AffineTransform& t = node->getNodeToWorldTransform();
    constexpr float kDegrees = 57.29578f;
    return {std::atan2(-t.b, t.a) * kDegrees, std::atan2(t.c, t.d) * kDegrees};
}

}  // namespace framework::detail
