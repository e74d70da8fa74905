#pragma once

#include <functional>

#include "engine/scene/DrawContext.h"
#include "engine/scene/Node.h"

namespace framework::detail {

/// The extra node a framework layer or sprite owns outside its children (layout backgrounds, an image view's
/// nine-slice sprite, a button's title). Its parent is the owner, for transforms and displayed colour, but the
/// owner does not list it as a child: the owner forwards stage changes and draws it itself.
class ProtectedNode : public engine::Node {
public:
    /// Autoreleased; colour and opacity cascading on.
    static ProtectedNode* create(engine::Node* owner);
    /// The owner is going: the node no longer points at it.
    void detachOwner() { parent_ = nullptr; }
};

/// The owner's drawing order with a protected node: children with negative z, the owner itself (drawSelf), the
/// protected node, the remaining children. The owner has already run prepareVisit().
void visitWithProtected(engine::DrawContext& context, const std::vector<engine::Node*>& children,
                        engine::Node* protectedNode, const std::function<void()>& drawSelf);

}  // namespace framework::detail
