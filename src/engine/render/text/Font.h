#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

struct hb_font_t;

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

    /// Shaped text asks by the font's own glyph numbers. Fonts that are not shaped (bitmap fonts) have none.
    virtual const GlyphInfo* getGlyphByIndex(uint32_t /*index*/) { return nullptr; }
    /// The font's glyph number for the character, 0 when it has none.
    virtual uint32_t getGlyphIndex(char32_t /*c*/) { return 0; }
    /// The HarfBuzz font that shapes text in this font, or null when text is laid out character by character.
    virtual hb_font_t* getShapingFont() { return nullptr; }
    /// Fonts tried in order, character by character, for what this one cannot show.
    virtual size_t getFallbackCount() const { return 0; }
    virtual Font* getFallback(size_t /*index*/) { return nullptr; }
};

}  // namespace engine
