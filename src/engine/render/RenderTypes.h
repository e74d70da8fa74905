#pragma once

#include <cstdint>

#include "engine/base/Colors.h"
#include "engine/base/Geometry.h"

namespace engine {

/// One vertex of the batched quads: position in world points, colour (premultiplied by opacity when the texture
/// is), texture coordinate (0..1, v = 0 at the texture's first row).
struct Vertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    Color4B color;
    float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(Vertex) == 24, "the vertex layout is uploaded as it is");

/// A textured quad: corners bottom-left, bottom-right, top-left, top-right (two triangles 0-1-2 and 2-1-3).
struct Quad {
    Vertex bl, br, tl, tr;

    /// An axis-aligned quad over rect (points) showing the texture region uv (0..1, origin at the first row), all
    /// corners of one colour.
    static Quad make(const Rect& rect, const Rect& uv, Color4B color);
    /// The same quad with every corner put through the transform.
    Quad transformed(const AffineTransform& transform) const;
};
static_assert(sizeof(Quad) == 4 * sizeof(Vertex), "quads are copied as vertex arrays");

/// Source and destination blend factors. The values are the GL enums, so any GL factor may be given.
struct BlendFunc {
    uint32_t src = 1;       // ONE
    uint32_t dst = 0x0303;  // ONE_MINUS_SRC_ALPHA

    constexpr bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
    constexpr bool operator!=(const BlendFunc& o) const { return !(*this == o); }

    static const BlendFunc DISABLE;                  // (ONE, ZERO): blending off
    static const BlendFunc ALPHA_PREMULTIPLIED;      // (ONE, ONE_MINUS_SRC_ALPHA)
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;  // (SRC_ALPHA, ONE_MINUS_SRC_ALPHA)
    static const BlendFunc ADDITIVE;                 // (SRC_ALPHA, ONE)
};

inline constexpr BlendFunc BlendFunc::DISABLE{1, 0};
inline constexpr BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{1, 0x0303};
inline constexpr BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{0x0302, 0x0303};
inline constexpr BlendFunc BlendFunc::ADDITIVE{0x0302, 1};

/// The vertex colour for a displayed colour and opacity (0..255): premultiplied textures get the colour multiplied
/// by the opacity, others the plain colour with the opacity as alpha.
Color4B makeVertexColor(Color3B color, uint8_t opacity, bool premultipliedTexture);

/// The blend function a texture is drawn with by default: (ONE, ONE_MINUS_SRC_ALPHA) for premultiplied
/// textures, (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) for the others.
constexpr BlendFunc defaultBlendFunc(bool premultipliedTexture) {
    return premultipliedTexture ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

/// The blend equation; the values are the GL enums.
enum class BlendEquation : uint32_t { Add = 0x8006, Subtract = 0x800A, ReverseSubtract = 0x800B };

/// A box in framebuffer pixels (scissor and viewport), origin bottom-left.
struct PixelBox {
    int x = 0, y = 0, width = 0, height = 0;

    constexpr bool isEmpty() const { return width <= 0 || height <= 0; }
    constexpr bool operator==(const PixelBox& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    constexpr bool operator!=(const PixelBox& o) const { return !(*this == o); }
    /// The common part of both boxes; an empty box (0 x 0 at the larger origin) when they do not overlap.
    PixelBox intersection(const PixelBox& o) const;
};

/// A column-major 4x4 matrix, used for the projection.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 orthographic(float left, float right, float bottom, float top, float nearZ = -1024.0f,
                             float farZ = 1024.0f);
    static Mat4 fromAffine(const AffineTransform& t);
    /// this x o (o applied first).
    Mat4 operator*(const Mat4& o) const;
    bool operator==(const Mat4& o) const;
};

}  // namespace engine
