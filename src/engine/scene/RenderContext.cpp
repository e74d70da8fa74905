#include "engine/scene/RenderContext.h"

#include <typeinfo>

#include "engine/scene/Node.h"

namespace engine {

RenderContext* RenderContext::from(DrawContext& context) {
    // A type comparison instead of dynamic_cast: this runs for every drawn node and the class is final.
    return typeid(context) == typeid(RenderContext) ? static_cast<RenderContext*>(&context) : nullptr;
}

void RenderContext::visitInto(Renderer& renderer, Node& root) {
    // A walk refreshes world transforms from its root down only; ancestors of a root inside a tree (a captured
    // node) may have changed since the last frame.
    if (Node* parent = root.getParent()) {
        parent->getNodeToWorldTransform();
    }
    RenderContext context(renderer);
    root.visit(context);
}

}  // namespace engine
