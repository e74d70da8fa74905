#pragma once

#include <memory>

#include "engine/base/RefPtr.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Layer.h"
#include "framework/nodes/detail/KZNode.h"

namespace framework {

/// An engine layer with the touch model: it can clip its drawing to a rectangle (nested clips intersect), owns an
/// optional protected node drawn between its negative-z children and the rest, and reports the union of its
/// framework children as its content rectangle (its own size when it has none). Colour and opacity cascade.
class KZLayer : public detail::KZNode<engine::Layer> {
public:
    static KZLayer* create();
    bool init() override;

    /// Clips to the rectangle (in the parent's space or the layer's own) and switches clipping on.
    void setClipArea(const engine::Rect& rect, bool inParentSpace);
    void setClipEnabled(bool enabled) { clipEnabled_ = enabled; }
    bool isClipAreaEnabled() const { return clipEnabled_; }
    const engine::Rect& getClipRect() const { return clipRect_; }
    bool isClipInParentSpace() const { return clipInParent_; }
    /// The clip rectangle in framebuffer pixels computed at the last on-screen draw.
    engine::PixelBox getLastClipBox() const { return clip_->lastBox; }

    /// Seeds the content bounds (a hook for subclasses; does nothing here).
    virtual void initContentRectInWorldEdge(float& minX, float& minY, float& maxX, float& maxY);
    void loadSpriteTexture(bool async) override;
    void unloadSpriteTexture() override;
    engine::Size getContentScaleSize() override;
    engine::Rect getContentRectInWorld() override;
    engine::Rect getContentRectInNode() override;
    virtual engine::Rect getSelfRectInWorld();
    virtual engine::Rect getSelfRectInNode();
    KZBase* clone(bool copyTouchSettings, bool clonePlainChildren) override;
    void loadSpriteTextureAddSuffix(const char* suffix, const char* extra, bool async) override;
    void loadSpriteTextureRemoveSuffix(const char* suffix, bool async) override;

    void visit(engine::DrawContext& context) override;

protected:
    /// Draws the layer and its children inside the clip (subclasses may walk fewer children).
    virtual void visitContent(engine::DrawContext& context) { KZNode::visit(context); }

private:
    struct ClipState {
        engine::PixelBox lastBox;
        engine::PixelBox lastViewport;
        engine::Vec2 lastViewScale{1.0f, 1.0f};
        bool outerEnabled = false;
        engine::PixelBox outerBox;
    };

    engine::Rect clipRect_;
    bool clipInParent_ = false;
    bool clipEnabled_ = false;
    std::shared_ptr<ClipState> clip_ = std::make_shared<ClipState>();
};

}  // namespace framework
