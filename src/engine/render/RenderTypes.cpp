/*
 * Does the arithmetic behind the renderer's plain value types: quad corners, vertex colours, pixel
 * boxes and projection matrices. The functions return new values and change neither their inputs
 * nor shared state.
 */
#include "engine/render/RenderTypes.h"

#include <algorithm>
#include <iterator>

namespace engine {

Quad Quad::make(const Rect& rect, const Rect& uv, Color4B color) {
    Quad q;
    const float x0 = rect.getMinX(), x1 = rect.getMaxX(), y0 = rect.getMinY(), y1 = rect.getMaxY();
    // uv origin is the first texture row, which is the top of the picture: the quad's top edge takes uv's min v.
    const float u0 = uv.getMinX(), u1 = uv.getMaxX(), vTop = uv.getMinY(), vBottom = uv.getMaxY();
    q.bl = {x0, y0, 0.0f, color, u0, vBottom};
    q.br = {x1, y0, 0.0f, color, u1, vBottom};
    q.tl = {x0, y1, 0.0f, color, u0, vTop};
    q.tr = {x1, y1, 0.0f, color, u1, vTop};
    return q;
}

Quad Quad::transformed(const AffineTransform& t) const {
    Quad q = *this;
    // Only x and y go through the transform; z, colour and texture coordinates stay as they were.
    for (Vertex* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
        const Vec2 p = t.apply(Vec2(v->x, v->y));
        v->x = p.x;
        v->y = p.y;
    }
    return q;
}

Color4B makeVertexColor(Color3B color, uint8_t opacity, bool premultipliedTexture) {
    if (!premultipliedTexture) {
        return Color4B(color, opacity);
    }
    const unsigned a = opacity;
    // Adding 127 rounds to the nearest value: 200 at opacity 127 is (25400 + 127) / 255 = 100,
    // where plain division would give 99.
    return Color4B(static_cast<uint8_t>((color.r * a + 127) / 255), static_cast<uint8_t>((color.g * a + 127) / 255),
                   static_cast<uint8_t>((color.b * a + 127) / 255), opacity);
}

PixelBox PixelBox::intersection(const PixelBox& o) const {
    const int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    const int x1 = std::min(x + width, o.x + o.width), y1 = std::min(y + height, o.y + o.height);
    // Boxes that only touch count as apart: 0..10 and 10..20 give x0 = x1 = 10.
    if (x1 <= x0 || y1 <= y0) {
        return {x0, y0, 0, 0};
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Mat4 Mat4::orthographic(float left, float right, float bottom, float top, float nearZ, float farZ) {
    Mat4 r;
    // Each axis maps to -1..1: with left 0 and right 800, x = 800 gives 800 * 2/800 - 1 = 1. The
    // two bounds of an axis must differ, since their difference is the divisor.
    r.m[0] = 2.0f / (right - left);
    r.m[5] = 2.0f / (top - bottom);
    r.m[10] = -2.0f / (farZ - nearZ);
    r.m[12] = -(right + left) / (right - left);
    r.m[13] = -(top + bottom) / (top - bottom);
    r.m[14] = -(farZ + nearZ) / (farZ - nearZ);
    return r;
}

Mat4 Mat4::fromAffine(const AffineTransform& t) {
    Mat4 r;
    t.toMat4(r.m);
    return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                // Columns are stored one after another, so m[k * 4 + row] walks along a row of
                // this matrix while o.m[col * 4 + k] walks down a column of o.
                sum += m[k * 4 + row] * o.m[col * 4 + k];
            }
            r.m[col * 4 + row] = sum;
        }
    }
    return r;
}

bool Mat4::operator==(const Mat4& o) const {
    return std::equal(std::begin(m), std::end(m), std::begin(o.m));
}

}  // namespace engine
