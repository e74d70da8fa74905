/*
 * Draws a sprite with a subtractive blend equation by queuing one renderer command before the
 * sprite's own drawing and one after it, so the equation changes when the queue runs, not during
 * the visit.
 */
#include "framework/shaders/KZSpriteBlendEquation.h"

#include "engine/render/Renderer.h"
#include "engine/scene/RenderContext.h"

namespace framework {

KZSpriteBlendEquation* KZSpriteBlendEquation::create(const std::string& file) {
    auto* sprite = new KZSpriteBlendEquation();
    sprite->initWithFile(file, true);
    sprite->autorelease();
    return sprite;
}

void KZSpriteBlendEquation::onBeforeVisitScissor(engine::Renderer& renderer) {
    if (mode_ == 1) {
        renderer.setBlendEquation(engine::BlendEquation::Subtract);
    } else if (mode_ == 2) {
        renderer.setBlendEquation(engine::BlendEquation::ReverseSubtract);
    }
}

void KZSpriteBlendEquation::onAfterVisitScissor(engine::Renderer& renderer) {
    // Puts back Add, not whichever equation was set before; without this, later draws would keep
    // subtracting.
    if (mode_ != 0) {
        renderer.setBlendEquation(engine::BlendEquation::Add);
    }
}

void KZSpriteBlendEquation::visit(engine::DrawContext& context) {
    engine::RenderContext* rc = mode_ != 0 ? engine::RenderContext::from(context) : nullptr;
    if (rc == nullptr) {
        KZSprite::visit(context);
        return;
    }
    // The mode is read when the queue runs; hold the node until then.
    engine::RefPtr<KZSpriteBlendEquation> self(this);
    // Both commands use the sprite's own global z, because a different value could sort them away
    // from the draw they must enclose.
    const float z = getGlobalZOrder();
    rc->getRenderer().addCustom(z, [self](engine::Renderer& r) { self->onBeforeVisitScissor(r); });
    KZSprite::visit(context);
    rc->getRenderer().addCustom(z, [self](engine::Renderer& r) { self->onAfterVisitScissor(r); });
}

}  // namespace framework
