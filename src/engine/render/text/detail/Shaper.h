#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/text/TextLayout.h"

struct hb_buffer_t;

namespace engine {
class Font;
}

namespace engine::detail {

/// One paragraph (no line breaks) of a font that shapes: every character gets a font of the chain, a script and a
/// bidirectional level once; lines are then shaped on demand. Widths of character ranges in logical order come
/// from one shaping of the whole paragraph, so wrapping measures by sums instead of shaping every candidate.
class ShapedParagraph {
public:
    ShapedParagraph(Font& head, const std::u32string& text);
    ~ShapedParagraph();
    ShapedParagraph(const ShapedParagraph&) = delete;
    ShapedParagraph& operator=(const ShapedParagraph&) = delete;

    /// Pen advance that the character at i contributes (a ligature's advance sits on its first character).
    const std::vector<float>& advances() const { return advances_; }

    /// Shapes the characters [begin, end) as one line in visual order, pen from x = 0; appends to out and returns
    /// the line's width.
    float placeLine(size_t begin, size_t end, float baseline, std::vector<PlacedGlyph>& out);

private:
    struct Run {
        size_t begin, end;
        uint16_t font;
        uint8_t level;
        uint32_t script;
    };
    struct Glyph {
        uint32_t index, cluster;
        float advance, dx, dy;
    };
    /// The head (0) or its fallback index - 1, asked for once.
    Font* fontAt(size_t index);
    void assignFonts();
    void assignScripts();
    void assignLevels();
    std::vector<Run> runsOf(size_t begin, size_t end) const;
    void shape(const Run& run, std::vector<Glyph>& out);

    const std::u32string& text_;
    std::vector<Font*> fonts_;  // the head, then its fallbacks
    std::vector<bool> asked_;
    std::vector<uint16_t> fontOf_;
    std::vector<uint32_t> scriptOf_;
    std::vector<uint8_t> levelOf_;
    std::vector<float> advances_;
    std::vector<Run> wholeRuns_;  // the paragraph's runs and their glyphs, as measured
    std::vector<std::vector<Glyph>> wholeGlyphs_;
    std::vector<Glyph> scratch_;
    hb_buffer_t* buffer_ = nullptr;  // reused by every run
};

}  // namespace engine::detail
