/*
 * Computes a cover-style fit in noBorder, then maps points between window and design with the
 * stored scale and viewport origin. The two conversions undo each other, and both flip y through
 * the frame height.
 */
#include "engine/app/ViewGeometry.h"

#include <algorithm>

namespace engine {

ViewGeometry ViewGeometry::noBorder(const Size& frame, const Size& design) {
    ViewGeometry g;
    g.frameSize = frame;
    g.designSize = design;
    if (frame.width > 0 && frame.height > 0 && design.width > 0 && design.height > 0) {
        // The larger ratio makes both axes cover: a 1000x500 frame over a 500x500 design gives
        // max(2, 1) = 2, so visibleSize is 500x250, visibleOrigin (0, 125) and viewportOrigin (0,
        // -250).
        g.scale = std::max(frame.width / design.width, frame.height / design.height);
    }
    g.visibleSize = Size(frame.width / g.scale, frame.height / g.scale);
    g.visibleOrigin = Vec2((design.width - g.visibleSize.width) / 2, (design.height - g.visibleSize.height) / 2);
    g.viewportOrigin = Vec2((frame.width - design.width * g.scale) / 2, (frame.height - design.height * g.scale) / 2);
    return g;
}

Vec2 ViewGeometry::windowToDesign(const Vec2& windowPixel) const {
    const float upY = frameSize.height - windowPixel.y;
    return Vec2((windowPixel.x - viewportOrigin.x) / scale, (upY - viewportOrigin.y) / scale);
}

Vec2 ViewGeometry::designToWindow(const Vec2& designPoint) const {
    const float upY = designPoint.y * scale + viewportOrigin.y;
    return Vec2(designPoint.x * scale + viewportOrigin.x, frameSize.height - upY);
}

}  // namespace engine
