#pragma once

#include "engine/base/Geometry.h"

namespace engine {

/// Where the design area sits in a frame of window pixels under the no-border policy: the design area is scaled
/// uniformly until it covers the whole frame and centred, so the parts that stick out are cut off.
struct ViewGeometry {
    /// Frame size in pixels.
    Size frameSize;
    /// Design size in points.
    Size designSize;
    /// Pixels per point.
    float scale = 1.0f;
    /// The part of the design area that the frame shows, points.
    Size visibleSize;
    Vec2 visibleOrigin;
    /// Where the design origin lands in the frame, pixels from the frame's bottom-left (may be negative).
    Vec2 viewportOrigin;

    /// The geometry of a frame of `frame` pixels showing a design area of `design` points. A frame or design of
    /// zero size gets scale 1.
    static ViewGeometry noBorder(const Size& frame, const Size& design);

    /// A window pixel (origin top-left, y down) in design points (origin bottom-left, y up).
    Vec2 windowToDesign(const Vec2& windowPixel) const;
    /// A design point in window pixels (origin top-left, y down).
    Vec2 designToWindow(const Vec2& designPoint) const;
};

}  // namespace engine
