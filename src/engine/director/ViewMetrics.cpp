/*
 * Works out how a design area is scaled and centred in a window, then converts points between the
 * two using that scale and viewport.
 */
#include "engine/director/ViewMetrics.h"

#include <algorithm>

namespace engine {

ViewMetrics ViewMetrics::compute(const Size& frameSize, const Size& designSize, ResolutionPolicy policy) {
    ViewMetrics m;
    m.frameSize = frameSize;
    m.designSize = designSize;
    m.policy = policy;
    m.visibleSize = designSize;
    const bool usable = frameSize.width > 0 && frameSize.height > 0 && designSize.width > 0 && designSize.height > 0;
    if (usable) {
        const float rx = frameSize.width / designSize.width;
        const float ry = frameSize.height / designSize.height;
        switch (policy) {
            case ResolutionPolicy::EXACT_FIT:
                m.scaleX = rx;
                m.scaleY = ry;
                break;
            case ResolutionPolicy::NO_BORDER:
                m.scaleX = m.scaleY = std::max(rx, ry);
                break;
            case ResolutionPolicy::SHOW_ALL:
                m.scaleX = m.scaleY = std::min(rx, ry);
                break;
        }
    }
    const float w = designSize.width * m.scaleX, h = designSize.height * m.scaleY;
    // Centres the scaled area. A 1000x500 frame with a 500x500 design and NO_BORDER gives ratios 2
    // and 1, so scale 2 and a 1000x1000 viewport at y = -250; the visible part is then 500x250
    // points from (0, 125).
    m.viewport = Rect((frameSize.width - w) / 2, (frameSize.height - h) / 2, w, h);
    if (usable && policy == ResolutionPolicy::NO_BORDER) {
        m.visibleSize = Size(frameSize.width / m.scaleX, frameSize.height / m.scaleY);
        m.visibleOrigin =
            Vec2((designSize.width - m.visibleSize.width) / 2, (designSize.height - m.visibleSize.height) / 2);
    }
    return m;
}

Vec2 ViewMetrics::viewToDesign(const Vec2& viewPoint) const {
    // Subtracting y from the frame height turns y-down into y-up before the viewport offset and
    // scale are removed. In the example above, the window's top-left (0, 0) becomes (0, 375), the
    // visible area's top.
    return {(viewPoint.x - viewport.origin.x) / scaleX, (frameSize.height - viewPoint.y - viewport.origin.y) / scaleY};
}

Vec2 ViewMetrics::designToView(const Vec2& designPoint) const {
    return {designPoint.x * scaleX + viewport.origin.x,
            frameSize.height - (designPoint.y * scaleY + viewport.origin.y)};
}

}  // namespace engine
