#pragma once

#include "engine/base/Geometry.h"
#include "engine/scene/Node.h"

namespace framework::detail {

/// True when the node and every ancestor are visible.
bool isVisibleInParent(const engine::Node* node);
/// The node's node-to-world scale per axis (1, 1 for null).
engine::Vec2 nodeToWorldScale(const engine::Node* node);
/// The node's node-to-world rotation per skew axis, degrees clockwise (0, 0 for null).
engine::Vec2 nodeToWorldRotationXY(const engine::Node* node);

}  // namespace framework::detail
