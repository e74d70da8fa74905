#pragma once

#include <vector>

#include "engine/base/Geometry.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/DrawContext.h"

namespace engine {

class Node;
class Renderer;
class Texture2D;

/// The DrawContext that drawing node kinds queue their commands through: it carries the renderer of the frame.
/// Visiting with a plain DrawContext walks the tree without drawing anything.
///
/// Drawing a scene into a render target:
///     target->begin(renderer); RenderContext context(renderer); scene->visit(context); target->end(renderer);
///     renderer.render(); target->readPixels(image);
class RenderContext final : public DrawContext {
public:
    explicit RenderContext(Renderer& renderer) : renderer_(&renderer) {}
    /// With a view (world points, e.g. the visible rectangle), sprites wholly outside it are not drawn.
    RenderContext(Renderer& renderer, const Rect& visible) : view(visible), renderer_(&renderer) {}

    Renderer& getRenderer() const { return *renderer_; }

    /// The context as a RenderContext when it is one, else null (then nodes draw nothing).
    static RenderContext* from(DrawContext& context);

    /// Queues the subtree's drawing on the renderer (does not render).
    static void visitInto(Renderer& renderer, Node& root);

    /// The world rectangle that can be seen; empty (the default) draws everything.
    Rect view;

    /// While a sprite batch visits its children, their quads (world space) are collected here instead of being
    /// queued one by one; null outside a batch.
    std::vector<Quad>* batchQuads = nullptr;
    /// The texture of that batch: a sprite showing another one (a child of a batched sprite) queues its own quad.
    const Texture2D* batchTexture = nullptr;

private:
    Renderer* renderer_;
};

}  // namespace engine
