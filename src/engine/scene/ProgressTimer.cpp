/*
 * Shows a sprite cropped to a percentage of its area, in place of the sprite drawing itself. The
 * setters clamp and store their values and no geometry is cached, so a change shows at the next
 * draw. draw takes the visible box from getShownRect, cuts the sprite's node-space quad to it and
 * queues one quad under the timer's own transform and colour. The sprite serves only as the source
 * of geometry, texture and blend function.
 */
#include "engine/scene/ProgressTimer.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/scene/RenderContext.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/detail/DrawUtil.h"

namespace engine {

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    auto* timer = new ProgressTimer();
    if (!timer->initWithSprite(sprite)) {
        delete timer;
        return nullptr;
    }
    timer->autorelease();
    return timer;
}

bool ProgressTimer::initWithSprite(Sprite* sprite) {
    if (!ENGINE_CHECK(sprite != nullptr, "progress timer without a sprite; make the sprite first")) {
        return false;
    }
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setSprite(sprite);
    return true;
}

void ProgressTimer::setSprite(Sprite* sprite) {
    // The size is taken once, here, so a sprite resized later has to be set again. A null sprite
    // leaves the old size in place, and draw then shows nothing.
    sprite_ = sprite;
    if (sprite != nullptr) {
        setContentSize(sprite->getContentSize());
    }
}

void ProgressTimer::setPercentage(float percentage) {
    percentage_ = std::clamp(percentage, 0.0f, 100.0f);
}

void ProgressTimer::setMidpoint(const Vec2& midpoint) {
    midpoint_ = Vec2(std::clamp(midpoint.x, 0.0f, 1.0f), std::clamp(midpoint.y, 0.0f, 1.0f));
}

void ProgressTimer::setBarChangeRate(const Vec2& rate) {
    rate_ = Vec2(std::clamp(rate.x, 0.0f, 1.0f), std::clamp(rate.y, 0.0f, 1.0f));
}

Rect ProgressTimer::getShownRect() const {
    const float alpha = percentage_ / 100.0f;
    // Along an axis that follows the percentage the shown share is alpha, on the others it is whole.
    const Vec2 share(alpha * rate_.x + (1.0f - rate_.x), alpha * rate_.y + (1.0f - rate_.y));
    // Both edges close in on the midpoint as the share drops. At 25 % with rate (1, 0) and
    // midpoint (0.5, 0) the share is (0.25, 1), so x runs from 0.375 to 0.625 and y from 0 to 1.
    const Vec2 min(midpoint_.x - share.x * midpoint_.x, midpoint_.y - share.y * midpoint_.y);
    const Vec2 max(midpoint_.x + share.x * (1.0f - midpoint_.x), midpoint_.y + share.y * (1.0f - midpoint_.y));
    const Size& size = getContentSize();
    return Rect(min.x * size.width, min.y * size.height, (max.x - min.x) * size.width, (max.y - min.y) * size.height);
}

void ProgressTimer::draw(DrawContext& context, const AffineTransform& world, bool /*worldChanged*/) {
    RenderContext* rc = RenderContext::from(context);
    if (rc == nullptr || !sprite_) {
        return;
    }
    const Rect shown = getShownRect();
    const Size& size = getContentSize();
    // A zero size has to stop here because the fractions below divide by it.
    if (shown.isEmpty() || size.width <= 0.0f || size.height <= 0.0f) {
        return;
    }
    // Crop the sprite's quad: interpolate positions and texture coordinates bilinearly over the shown share.
    const Quad& full = sprite_->getQuad();
    const float u0 = shown.getMinX() / size.width, u1 = shown.getMaxX() / size.width;
    const float v0 = shown.getMinY() / size.height, v1 = shown.getMaxY() / size.height;
    auto at = [&](float fx, float fy) {
        auto lerp = [](const Vertex& a, const Vertex& b, float t) {
            Vertex v = a;
            v.x = a.x + (b.x - a.x) * t;
            v.y = a.y + (b.y - a.y) * t;
            v.u = a.u + (b.u - a.u) * t;
            v.v = a.v + (b.v - a.v) * t;
            return v;
        };
        // Blends along the bottom and top edges first, then between the two results. Texture
        // coordinates move together with positions, so a flipped or rotated sprite keeps its
        // orientation when cropped.
        return lerp(lerp(full.bl, full.br, fx), lerp(full.tl, full.tr, fx), fy);
    };
    Quad quad{at(u0, v0), at(u1, v0), at(u0, v1), at(u1, v1)};
    // The timer's own colour and opacity are the ones shown.
    const bool premultiplied = sprite_->getTexture() == nullptr || sprite_->getTexture()->hasPremultipliedAlpha();
    const Color4B color = detail::vertexColor(getDisplayedColor(), getDisplayedOpacity(), premultiplied);
    // The interpolated corners still carry the sprite's vertex colour, which is replaced here.
    quad.bl.color = quad.br.color = quad.tl.color = quad.tr.color = color;
    quad = quad.transformed(world);
    QuadCommand command;
    command.globalZ = getGlobalZOrder();
    command.texture = sprite_->getTexture();
    command.blend = sprite_->getBlendFunc();
    command.quads = &quad;
    command.quadCount = 1;
    rc->getRenderer().addQuads(command);
}

}  // namespace engine
