#pragma once

#include <functional>

#include "framework/nodes/KZLayer.h"

namespace framework {

/// A KZLayer that tells callbacks when its position or scale was set.
class KZLayerEx : public KZLayer {
public:
    using Callback = std::function<void(KZLayerEx*)>;

    static KZLayerEx* create();
    /// A KZLayerEx in the old layer's place (position, z order, name, anchor, rotation, scale, content size) that
    /// takes over its children where they appear on screen; it replaces the old layer in its parent. The flag is
    /// not used.
    static KZLayerEx* replaceAniEx(KZLayer* layer, bool flag);

    void setOnPositionChanged(Callback cb) { onPosition_ = std::move(cb); }
    void setOnScaleChanged(Callback cb) { onScale_ = std::move(cb); }

    using KZLayer::setPosition;
    void setPosition(const engine::Vec2& position) override;
    void setScale(float s);
    void setScale(float sx, float sy);

private:
    Callback onPosition_;
    Callback onScale_;
};

}  // namespace framework
