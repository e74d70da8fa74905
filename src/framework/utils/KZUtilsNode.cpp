// Node searches, geometry helpers, delayed calls and scene changes.
#include "engine/director/Director.h"
#include "engine/director/TransitionScene.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "framework/utils/KZUtils.h"
#include "framework/utils/KZUtilsTimer.h"

namespace framework {

// The bounding box is in the parent's coordinates, so the parent's transform takes it to the
// world; the node's own transform would apply its placement twice. A node without a parent gives
// its box unchanged, a null node an empty rect.
engine::Rect KZUtils::calculateAABBInWorld(const engine::Node* node) {
    if (node == nullptr) {
        return engine::Rect();
    }
    const engine::Rect box = node->getBoundingBox();
    const engine::Node* parent = node->getParent();
    return parent != nullptr ? parent->getNodeToWorldTransform().apply(box) : box;
}

// One hidden ancestor is enough for false. Whether the topmost node belongs to the running scene
// is not looked at.
bool KZUtils::isVisibleInParent(const engine::Node* node) {
    if (node == nullptr) {
        return false;
    }
    for (const engine::Node* n = node; n != nullptr; n = n->getParent()) {
        if (!n->isVisible()) {
            return false;
        }
    }
    return true;
}

// Searches depth first: a child, then its whole subtree, then the next sibling. A match deep under
// the first child therefore wins over a direct second child. The tag of node itself is not tested.
engine::Node* KZUtils::findChildByTag(const engine::Node* node, int tag) {
    if (node == nullptr) {
        return nullptr;
    }
    for (engine::Node* child : node->getChildren()) {
        if (child->getTag() == tag) {
            return child;
        }
        if (engine::Node* found = findChildByTag(child, tag)) {
            return found;
        }
    }
    return nullptr;
}

void KZUtils::setNodeAnchorPoint(engine::Node* node, const engine::Vec2& anchor) {
    if (node == nullptr) {
        return;
    }
    const engine::Size& size = node->getContentSize();
    // In the node's own space: a 100 by 40 node with the anchor (0.5, 0.5) gives (50, 20).
    const engine::Vec2 local(size.width * anchor.x, size.height * anchor.y);
    // Where the new anchor sits in the parent now; the node is put there after the change, so nothing moves.
    const engine::Vec2 inParent = node->getNodeToParentTransform().apply(local);
    node->setAnchorPoint(anchor);
    node->setPosition(inParent);
}

// Multiplies the factors up to the root: a node scaled by 2 in a parent scaled by 0.5 gives 1.
// Rotation on the way is not considered, and a null node gives (1, 1).
engine::Vec2 KZUtils::getNodeToWorldScale(const engine::Node* node) {
    engine::Vec2 scale(1.0f, 1.0f);
    for (const engine::Node* n = node; n != nullptr; n = n->getParent()) {
        scale.x *= n->getScaleX();
        scale.y *= n->getScaleY();
    }
    return scale;
}

float KZUtils::getNodeToWorldRotation(const engine::Node* node) {
    return getNodeToWorldRotationXY(node).x;
}

// The angles are summed and not wrapped, so 200 inside 200 gives 400.
engine::Vec2 KZUtils::getNodeToWorldRotationXY(const engine::Node* node) {
    engine::Vec2 rotation(0.0f, 0.0f);
    for (const engine::Node* n = node; n != nullptr; n = n->getParent()) {
        rotation.x += n->getRotationSkewX();
        rotation.y += n->getRotationSkewY();
    }
    return rotation;
}

void KZUtils::delayExecute(float delay, std::function<void(float)> fn) {
    KZUtilsTimer::delayExecute(delay, std::move(fn));
}

// With 0 seconds the scene is swapped at once. If the fade cannot be made, control falls through
// to the plain swap, so the scene changes either way.
void KZUtils::showScene(engine::Scene* scene, float seconds) {
    if (scene == nullptr) {
        return;
    }
    engine::Director* director = engine::Director::getInstance();
    if (seconds != 0.0f) {
        if (engine::TransitionFade* fade = engine::TransitionFade::create(seconds, scene)) {
            director->replaceScene(fade);
            return;
        }
    }
    director->replaceScene(scene);
}

}  // namespace framework
