/*
 * Reports position and scale changes to callbacks, and swaps an existing layer for a new one that
 * takes over its children. The callbacks run after the base class call, so they can read the new
 * value from the layer they are given.
 */
#include "framework/nodes/KZLayerEx.h"

#include <vector>

namespace framework {

KZLayerEx* KZLayerEx::create() {
    auto* layer = new KZLayerEx();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

void KZLayerEx::setPosition(const engine::Vec2& position) {
    KZLayer::setPosition(position);
    if (onPosition_) {
        onPosition_(this);
    }
}

void KZLayerEx::setScale(float s) {
    // Goes through the two-argument form, so the callback fires once.
    setScale(s, s);
}

void KZLayerEx::setScale(float sx, float sy) {
    KZLayer::setScale(sx, sy);
    if (onScale_) {
        onScale_(this);
    }
}

KZLayerEx* KZLayerEx::replaceAniEx(KZLayer* layer, bool /*flag*/) {
    if (layer == nullptr) {
        return nullptr;
    }
    layer->saveCurrentProperties();
    KZLayerEx* ex = create();
    ex->setPosition(layer->getPosition());
    ex->setLocalZOrder(layer->getLocalZOrder());
    ex->setName(layer->getName());
    ex->setAnchorPoint(layer->getAnchorPoint());
    ex->setRotationSkewX(layer->getRotationSkewX());
    ex->setRotationSkewY(layer->getRotationSkewY());
    ex->setScale(layer->getScaleX(), layer->getScaleY());
    ex->setContentSize(layer->getContentSize());
    engine::Node* parent = layer->getParent();
    if (parent != nullptr) {
        // Must happen before the children move: convertToNodeSpace below needs the new layer in
        // its final place.
        parent->addChild(ex, layer->getLocalZOrder());
    }
    for (engine::Node* child : std::vector<engine::Node*>(layer->getChildren())) {
        const engine::Vec2 world = layer->convertToWorldSpace(child->getPosition());
        // Keeps the child alive between its two parents, as the removal may drop the last other
        // reference.
        child->retain();
        layer->removeChild(child, false);
        // Without a parent the child simply keeps its local position.
        child->setPosition(parent != nullptr ? ex->convertToNodeSpace(world) : child->getPosition());
        ex->addChild(child, child->getLocalZOrder(), child->getTag());
        child->release();
    }
    if (parent != nullptr) {
        parent->removeChild(layer, true);
    }
    return ex;
}

}  // namespace framework
