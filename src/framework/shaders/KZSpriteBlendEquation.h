#pragma once

#include "engine/render/Renderer.h"
#include "framework/nodes/KZSprite.h"

namespace framework {

/// A KZSprite whose visit (itself and its children) draws with a blend equation of its own: add (0, the default,
/// which changes nothing), subtract (1) or reverse subtract (2). The equation is set before the visit and put back
/// to add after it.
class KZSpriteBlendEquation : public KZSprite {
public:
    /// Initialised from the image file with premultiplied alpha; returned whatever that gives.
    static KZSpriteBlendEquation* create(const std::string& file);

    void setBlendGlFuncAdd() { mode_ = 0; }
    void setBlendGlFuncSubtract() { mode_ = 1; }
    void setBlendGlFuncReverseSutract() { mode_ = 2; }
    int getBlendEquationMode() const { return mode_; }

    /// Run by the render commands queued around the visit.
    virtual void onBeforeVisitScissor(engine::Renderer& renderer);
    virtual void onAfterVisitScissor(engine::Renderer& renderer);
    void visit(engine::DrawContext& context) override;

private:
    int mode_ = 0;
};

}  // namespace framework
