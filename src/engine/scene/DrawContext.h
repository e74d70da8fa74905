#pragma once

#include <cstdint>

namespace engine {

/// The drawing seam between the scene graph and the renderer. `Node::visit` walks the tree in drawing order and
/// calls `Node::draw(context, world, worldChanged)` on every visible node; node kinds that show something override
/// draw() and queue their work on the renderer that a DrawContext subclass carries. The scene graph itself only
/// counts; it never touches GL. Nodes with a global z order other than 0 are still visited in tree order: the
/// renderer's command queue sorts what draw() queued by global z (stable), which orders drawing across the scene.
class DrawContext {
public:
    virtual ~DrawContext() = default;

    /// Number of draw() calls made by the current walk (the base class counts, subclasses may reset per frame).
    uint32_t drawnNodes = 0;
    /// Incremented by the Director once per visited frame; lets nodes tell frames apart.
    uint32_t frame = 0;
};

}  // namespace engine
