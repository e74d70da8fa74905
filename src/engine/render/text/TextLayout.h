#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/base/Geometry.h"

namespace engine {

class Font;

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

struct TextLayoutOptions {
    /// Fixed box in points; 0 in a dimension means "fit the text". A fixed width wraps lines at spaces (and
    /// breaks a word that alone is wider than the box); text beyond a fixed height is still laid out.
    Size dimensions;
    TextHAlignment hAlign = TextHAlignment::Left;
    TextVAlignment vAlign = TextVAlignment::Top;
    /// Extra space between lines, points.
    float lineSpacing = 0.0f;
};

/// One glyph placed by the layout: its pen position on the baseline, in the text's own space (origin at the
/// bottom-left of the content box, y up).
struct PlacedGlyph {
    static constexpr uint32_t kByCharacter = 0xFFFFFFFFu;
    /// The (first) character the glyph shows.
    char32_t ch = 0;
    float x = 0.0f;
    float baseline = 0.0f;
    /// The font's glyph number from shaping, or kByCharacter for fonts laid out character by character.
    uint32_t glyph = kByCharacter;
    /// 0 = the laid-out font, n = its fallback n - 1.
    uint16_t font = 0;
};

struct TextLayoutResult {
    std::vector<PlacedGlyph> glyphs;
    Size contentSize;
    int lineCount = 0;
    /// Width of each line (pen advance, kerning included), points.
    std::vector<float> lineWidths;
};

/// Lays out UTF-8 text: explicit line breaks ("\n", "\r\n"), word wrap within a fixed width, alignment. Fonts
/// that shape (TrueType) are shaped with HarfBuzz, in runs of one font, script and direction: each character takes
/// the first font of the font's fallback chain that has it, and right-to-left runs (Arabic, Hebrew) are ordered by
/// the Unicode bidirectional algorithm within each line. Bitmap fonts are laid out character by character with
/// their kerning. Needs no GL context (glyph pictures go to the font's in-memory atlas). Characters no font can
/// show take the font's "missing" glyph; ones whose picture cannot be made are skipped.
TextLayoutResult layoutText(Font& font, std::string_view utf8, const TextLayoutOptions& options);

}  // namespace engine
