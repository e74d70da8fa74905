/*
 * Creates the node an owner keeps outside its child list, and draws it at its place among the
 * owner's children.
 */
#include "framework/nodes/detail/ProtectedNode.h"

namespace framework::detail {

ProtectedNode* ProtectedNode::create(engine::Node* owner) {
    auto* node = new ProtectedNode();
    node->init();
    node->parent_ = owner;
    node->setCascadeColorEnabled(true);
    node->setCascadeOpacityEnabled(true);
    node->autorelease();
    return node;
}

void visitWithProtected(engine::DrawContext& context, const std::vector<engine::Node*>& children,
                        engine::Node* protectedNode, const std::function<void()>& drawSelf) {
    size_t i = 0;
    const size_t n = children.size();
    // Relies on the children being sorted by z: with orders -1, 0 and 2 this pass stops at index 1
    // and the last loop goes on from there.
    for (; i < n && children[i]->getLocalZOrder() < 0; ++i) {
        children[i]->visit(context);
    }
    drawSelf();
    if (protectedNode != nullptr) {
        protectedNode->visit(context);
    }
    for (; i < n; ++i) {
        children[i]->visit(context);
    }
}

}  // namespace framework::detail
