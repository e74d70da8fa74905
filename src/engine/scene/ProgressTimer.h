#pragma once

#include "engine/base/RefPtr.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Node.h"
#include "engine/scene/ProgressTarget.h"

namespace engine {

class Sprite;

/// A progress bar showing part of a sprite: the bar type only (no radial). With the default midpoint (0, y) and
/// bar change rate (1, 0) it is a horizontal bar growing from the left; the midpoint is where the bar grows from
/// (a fraction of the size) and the change rate says which axes follow the percentage (1) or stay full (0).
/// Anchor (0.5, 0.5), content size the sprite's.
class ProgressTimer : public Node, public ProgressTarget {
public:
    /// Null for a null sprite.
    static ProgressTimer* create(Sprite* sprite);

    bool initWithSprite(Sprite* sprite);
    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return sprite_.get(); }

    /// 0..100 (clamped).
    void setPercentage(float percentage) override;
    float getPercentage() const override { return percentage_; }
    void setMidpoint(const Vec2& midpoint);
    const Vec2& getMidpoint() const { return midpoint_; }
    void setBarChangeRate(const Vec2& rate);
    const Vec2& getBarChangeRate() const { return rate_; }

    /// The drawn part of the content box (node space, points); empty at 0 %.
    Rect getShownRect() const;

    void draw(DrawContext& context, const AffineTransform& world, bool worldChanged) override;

private:
    RefPtr<Sprite> sprite_;
    float percentage_ = 0.0f;
    Vec2 midpoint_{0.0f, 0.0f};
    Vec2 rate_{1.0f, 0.0f};
};

}  // namespace engine
