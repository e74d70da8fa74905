/*
 * Brackets the drawing of a subtree between a scissor push and pop queued on the renderer.
 */
#include "engine/scene/ClippingRectangleNode.h"

#include "engine/render/Renderer.h"
#include "engine/scene/RenderContext.h"

namespace engine {

ClippingRectangleNode* ClippingRectangleNode::create() {
    return create(Rect::ZERO);
}

ClippingRectangleNode* ClippingRectangleNode::create(const Rect& clippingRegion) {
    auto* node = new ClippingRectangleNode();
    node->init();
    node->region_ = clippingRegion;
    node->autorelease();
    return node;
}

void ClippingRectangleNode::visit(DrawContext& context) {
    RenderContext* rc = RenderContext::from(context);
    // Without a render context there is no renderer to queue on, so the subtree gets a plain
    // visit.
    if (!isVisible() || !enabled_ || rc == nullptr) {
        Node::visit(context);
        return;
    }
    Renderer& renderer = rc->getRenderer();
    const float z = getGlobalZOrder();
    renderer.addPushScissor(z, getNodeToWorldTransform().apply(region_));
    Node::visit(context);
    // Uses the same z as the push, read once before the children are visited.
    renderer.addPopScissor(z);
}

}  // namespace engine
