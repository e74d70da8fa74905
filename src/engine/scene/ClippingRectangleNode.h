#pragma once

#include "engine/scene/Node.h"

namespace engine {

/// Clips the drawing of its subtree to a rectangle in its own space (points). The clip is the rectangle's
/// axis-aligned bounds in the world, scissored in framebuffer pixels; clips nested inside each other intersect,
/// and disjoint ones draw nothing. The clip is restored after the subtree.
class ClippingRectangleNode : public Node {
public:
    static ClippingRectangleNode* create();
    static ClippingRectangleNode* create(const Rect& clippingRegion);

    void setClippingRegion(const Rect& region) { region_ = region; }
    const Rect& getClippingRegion() const { return region_; }
    /// Off draws the subtree unclipped.
    void setClippingEnabled(bool enabled) { enabled_ = enabled; }
    bool isClippingEnabled() const { return enabled_; }

    void visit(DrawContext& context) override;

private:
    Rect region_;
    bool enabled_ = true;
};

}  // namespace engine
