#pragma once

#include "engine/base/Geometry.h"

namespace engine {

/// How the design area is fitted into the window.
enum class ResolutionPolicy {
    /// Stretched to fill the window exactly (x and y scaled separately).
    EXACT_FIT,
    /// Scaled uniformly by the larger ratio: the window is covered, the overflow on one axis is cut off.
    NO_BORDER,
    /// Scaled uniformly by the smaller ratio: all of the design area shows, with bars on one axis.
    SHOW_ALL,
};

/// The mapping between window pixels and design points for one frame size, design size and policy.
struct ViewMetrics {
    Size frameSize;   // window, pixels
    Size designSize;  // points
    ResolutionPolicy policy = ResolutionPolicy::SHOW_ALL;
    /// Pixels per point.
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    /// Where the design area lies in the window, pixels from the bottom-left (may reach outside the window).
    Rect viewport;
    /// The part of the design area on screen, points: frame / scale and (design - visible) / 2 with no-border,
    /// the whole design area (origin 0) with the other policies.
    Size visibleSize;
    Vec2 visibleOrigin;

    /// An empty frame or design size leaves the scale at 1 and the whole design area visible.
    static ViewMetrics compute(const Size& frameSize, const Size& designSize, ResolutionPolicy policy);

    /// A window point (pixels from the top-left, y down) as a design point (y up).
    Vec2 viewToDesign(const Vec2& viewPoint) const;
    /// A design point as a window point (pixels from the top-left, y down).
    Vec2 designToView(const Vec2& designPoint) const;
};

}  // namespace engine
