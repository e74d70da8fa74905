#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

class Texture2D;

/// Where one glyph's picture sits, in pixels relative to the pen on the baseline (y up).
struct GlyphInfo {
    /// How far the pen moves after the glyph.
    float advance = 0.0f;
    /// The picture's left edge from the pen, and its top edge above the baseline.
    float left = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    /// The atlas page and the region within it (0..1, origin at the page's first row).
    int page = 0;
    Rect uv;
};

/// A font as the text layout sees it. Metrics are in pixels, which labels use as points.
class Font : public Ref {
public:
    /// Distance between baselines of consecutive lines.
    virtual float getLineHeight() const = 0;
    /// Distance from a line's top to its baseline.
    virtual float getAscender() const = 0;
    /// The glyph for the character (making its picture on first use); null when the font has none and no
    /// replacement either.
    virtual const GlyphInfo* getGlyph(char32_t c) = 0;
    /// Extra pen movement between the two characters (usually negative or 0).
    virtual float getKerning(char32_t first, char32_t second) = 0;
    /// The texture of an atlas page, uploaded with everything drawn so far; needs a current GL context. Null for
    /// an unknown page or when the page cannot be loaded.
    virtual Texture2D* getPageTexture(int page) = 0;
};

}  // namespace engine
