#pragma once

#include <cstdint>

#include "engine/base/Colors.h"
#include "engine/render/RenderTypes.h"

namespace engine::detail {

/// Vertex colour for a displayed colour and opacity: premultiplied by the opacity for premultiplied textures.
inline Color4B vertexColor(const Color3B& color, uint8_t opacity, bool premultiplied) {
    if (!premultiplied) {
        return Color4B(color, opacity);
    }
    auto mul = [opacity](uint8_t c) { return static_cast<uint8_t>((c * opacity + 127) / 255); };
    return Color4B(mul(color.r), mul(color.g), mul(color.b), opacity);
}

/// (ONE, ONE_MINUS_SRC_ALPHA) for premultiplied textures, (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) for the others.
inline BlendFunc blendFor(bool premultiplied) {
    return premultiplied ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

/// Puts every corner of the quads through the transform into out (resized to fit).
inline void transformQuads(const Quad* quads, size_t count, const AffineTransform& t, Quad* out) {
    for (size_t i = 0; i < count; ++i) {
        out[i] = quads[i].transformed(t);
    }
}

}  // namespace engine::detail
