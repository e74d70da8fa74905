#pragma once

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

/// One character placed by the layout: its pen position on the baseline, in the text's own space (origin at the
/// bottom-left of the content box, y up).
struct PlacedGlyph {
    char32_t ch = 0;
    float x = 0.0f;
    float baseline = 0.0f;
};

struct TextLayoutResult {
    std::vector<PlacedGlyph> glyphs;
    Size contentSize;
    int lineCount = 0;
    /// Width of each line (pen advance, kerning included), points.
    std::vector<float> lineWidths;
};

/// Lays out UTF-8 text: explicit line breaks ("\n", "\r\n"), word wrap within a fixed width, alignment. Needs no
/// GL context (glyph pictures go to the font's in-memory atlas). Characters the font cannot show are skipped.
TextLayoutResult layoutText(Font& font, std::string_view utf8, const TextLayoutOptions& options);

}  // namespace engine
