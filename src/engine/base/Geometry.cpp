/*
 * Combines rectangles and bounds, inverts and compares transforms, and exports them as matrices.
 * Rectangle results are worked out as min and max edges, then turned back into origin and size. No
 * state is kept: results are new values or go into the caller's array.
 */
#include "engine/base/Geometry.h"

#include <algorithm>
#include <limits>

namespace engine {

Rect Rect::unionWithRect(const Rect& o) const {
    // An empty rectangle is skipped because its origin would still stretch the union. If both are
    // empty, o is returned.
    if (isEmpty()) {
        return o;
    }
    if (o.isEmpty()) {
        return *this;
    }
    float minX = std::min(getMinX(), o.getMinX());
    float minY = std::min(getMinY(), o.getMinY());
    float maxX = std::max(getMaxX(), o.getMaxX());
    float maxY = std::max(getMaxY(), o.getMaxY());
    return {minX, minY, maxX - minX, maxY - minY};
}

Rect Rect::intersection(const Rect& o) const {
    float minX = std::max(getMinX(), o.getMinX());
    float minY = std::max(getMinY(), o.getMinY());
    float maxX = std::min(getMaxX(), o.getMaxX());
    float maxY = std::min(getMaxY(), o.getMaxY());
    // The strict test keeps touching rectangles: {0, 0, 10, 10} and {10, 0, 5, 10} give {10, 0, 0,
    // 10}, not Rect::ZERO.
    if (maxX < minX || maxY < minY) {
        return Rect::ZERO;
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

Rect AffineTransform::apply(const Rect& r) const {
    // Rotation can make any corner the extreme one, so all four are mapped: {0, 0, 2, 1} turned by
    // 90 degrees has the bounds {-1, 0, 1, 2}.
    Vec2 p[4] = {apply(Vec2{r.getMinX(), r.getMinY()}), apply(Vec2{r.getMaxX(), r.getMinY()}),
                 apply(Vec2{r.getMinX(), r.getMaxY()}), apply(Vec2{r.getMaxX(), r.getMaxY()})};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Vec2& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

AffineTransform AffineTransform::inverted() const {
    float det = determinant();
    if (det == 0.0f) {
        // The identity would hand back the world point unchanged, and a tap far away would hit a node shrunk to 0.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return {nan, nan, nan, nan, nan, nan};
    }
    float inv = 1.0f / det;
    // Scale 2 with tx = 10 inverts to scale 0.5 with tx = -5, so 2 maps to 14 and back to 2.
    return {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
}

bool AffineTransform::fuzzyEquals(const AffineTransform& o, float tolerance) const {
    // A NaN coefficient fails its test, so the inverse of a singular transform equals nothing, not
    // even itself.
    return std::fabs(a - o.a) <= tolerance && std::fabs(b - o.b) <= tolerance && std::fabs(c - o.c) <= tolerance &&
           std::fabs(d - o.d) <= tolerance && std::fabs(tx - o.tx) <= tolerance && std::fabs(ty - o.ty) <= tolerance;
}

void AffineTransform::toMat4(float out[16]) const {
    std::fill(out, out + 16, 0.0f);
    out[0] = a;
    out[1] = b;
    out[4] = c;
    out[5] = d;
    out[10] = 1.0f;
    // Each column fills four slots, so the translation column starts at index 12.
    out[12] = tx;
    out[13] = ty;
    out[15] = 1.0f;
}

}  // namespace engine
