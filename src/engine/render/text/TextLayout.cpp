#include "engine/render/text/TextLayout.h"

#include <algorithm>
#include <memory>

#include "engine/render/text/Font.h"
#include "engine/render/text/Utf8.h"
#include "engine/render/text/detail/Shaper.h"

namespace engine {
namespace {

/// One line as a range of its paragraph's characters.
struct Line {
    size_t paragraph = 0;
    size_t begin = 0, end = 0;
};

bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}

/// Scripts written without spaces may break between any two characters.
bool breaksAnywhere(char32_t c) {
    return c >= 0x2E80 && c <= 0x9FFF;
}

/// Widths of character ranges of one paragraph from prefix sums: the advance each character adds, and the kerning
/// between it and the one before (fonts laid out character by character; shaped text has its kerning in the
/// advances).
class Widths {
public:
    void assign(const std::vector<float>& advances, const std::vector<float>& kerning) {
        advanceSum_.assign(advances.size() + 1, 0.0f);
        kerningSum_.assign(advances.size() + 1, 0.0f);
        for (size_t i = 0; i < advances.size(); ++i) {
            advanceSum_[i + 1] = advanceSum_[i] + advances[i];
            kerningSum_[i + 1] = kerningSum_[i] + (kerning.empty() ? 0.0f : kerning[i]);
        }
    }
    /// Width of [begin, end) set as a line of its own (the kerning with the character before begin not counted).
    float of(size_t begin, size_t end) const {
        if (end <= begin) {
            return 0.0f;
        }
        return (advanceSum_[end] - advanceSum_[begin]) + (kerningSum_[end] - kerningSum_[begin + 1]);
    }

private:
    std::vector<float> advanceSum_, kerningSum_;
};

/// Greedy wrapping of one paragraph into lines no wider than maxWidth (when maxWidth > 0).
void wrapParagraph(const std::u32string& paragraph, size_t index, float maxWidth, const Widths& widths,
                   std::vector<Line>& out) {
    auto push = [&](size_t begin, size_t end) {
        while (end > begin && isSpace(paragraph[end - 1])) {
            --end;  // spaces at a break vanish
        }
        out.push_back({index, begin, end});
    };
    if (maxWidth <= 0.0f) {
        out.push_back({index, 0, paragraph.size()});
        return;
    }
    size_t lineBegin = 0, lineEnd = 0;
    size_t i = 0;
    while (i < paragraph.size()) {
        // Next unit: a run of spaces, one character of a script without spaces, or a word.
        size_t j = i + 1;
        if (isSpace(paragraph[i])) {
            while (j < paragraph.size() && isSpace(paragraph[j])) {
                ++j;
            }
        } else if (!breaksAnywhere(paragraph[i])) {
            while (j < paragraph.size() && !isSpace(paragraph[j]) && !breaksAnywhere(paragraph[j])) {
                ++j;
            }
        }
        const size_t unitBegin = i;
        i = j;
        if (lineEnd == lineBegin || widths.of(lineBegin, j) <= maxWidth) {
            if (lineEnd == lineBegin) {
                lineBegin = unitBegin;
            }
            lineEnd = j;
        } else if (isSpace(paragraph[unitBegin])) {
            push(lineBegin, lineEnd);
            lineBegin = lineEnd = j;
            continue;
        } else {
            push(lineBegin, lineEnd);
            lineBegin = unitBegin;
            lineEnd = j;
        }
        // A single word wider than the box is broken between characters, in one pass over it.
        if (lineEnd - lineBegin > 1 && widths.of(lineBegin, lineEnd) > maxWidth) {
            size_t start = lineBegin;
            while (start < lineEnd) {
                size_t end = start + 1;
                while (end < lineEnd && widths.of(start, end + 1) <= maxWidth) {
                    ++end;
                }
                if (end == lineEnd) {
                    break;  // the rest fits: it stays the open line
                }
                out.push_back({index, start, end});
                start = end;
                while (start < lineEnd && (paragraph[start] == U' ' || paragraph[start] == U'\t')) {
                    ++start;
                }
            }
            lineBegin = start;
        }
    }
    push(lineBegin, lineEnd);
}

/// Places one line of a font that does not shape, character by character with its kerning.
float placeByCharacter(Font& font, const std::u32string& paragraph, const Line& line, float baseline,
                       std::vector<PlacedGlyph>& out) {
    float x = 0.0f;
    char32_t prev = 0;
    for (size_t i = line.begin; i < line.end; ++i) {
        const char32_t c = paragraph[i];
        const GlyphInfo* glyph = font.getGlyph(c);
        if (glyph == nullptr) {
            continue;
        }
        if (prev != 0) {
            x += font.getKerning(prev, c);
        }
        PlacedGlyph placed;
        placed.ch = c;
        placed.x = x;
        placed.baseline = baseline;
        out.push_back(placed);
        x += glyph->advance;
        prev = c;
    }
    return x;
}

}  // namespace

TextLayoutResult layoutText(Font& font, std::string_view utf8, const TextLayoutOptions& options) {
    TextLayoutResult result;
    const std::u32string text = utf8ToUtf32(utf8);
    const bool shaped = font.getShapingFont() != nullptr;

    std::vector<std::u32string> paragraphs;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(U'\n', start);
        std::u32string paragraph = text.substr(start, end == std::u32string::npos ? std::u32string::npos : end - start);
        if (!paragraph.empty() && paragraph.back() == U'\r') {
            paragraph.pop_back();
        }
        paragraphs.push_back(std::move(paragraph));
        if (end == std::u32string::npos) {
            break;
        }
        start = end + 1;
    }

    // Each paragraph is measured once (shaped as a whole when the font shapes) and wrapped by sums of widths.
    std::vector<std::unique_ptr<detail::ShapedParagraph>> shapers(paragraphs.size());
    std::vector<Line> lines;
    Widths widths;
    std::vector<float> advances, kerning;
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        const std::u32string& paragraph = paragraphs[p];
        kerning.clear();
        if (shaped) {
            shapers[p] = std::make_unique<detail::ShapedParagraph>(font, paragraph);
            advances = shapers[p]->advances();
        } else {
            advances.assign(paragraph.size(), 0.0f);
            kerning.assign(paragraph.size(), 0.0f);
            for (size_t i = 0; i < paragraph.size(); ++i) {
                if (const GlyphInfo* glyph = font.getGlyph(paragraph[i])) {
                    advances[i] = glyph->advance;
                    kerning[i] = i > 0 ? font.getKerning(paragraph[i - 1], paragraph[i]) : 0.0f;
                }
            }
        }
        widths.assign(advances, kerning);
        wrapParagraph(paragraph, p, options.dimensions.width, widths, lines);
    }

    const float lineAdvance = font.getLineHeight() + options.lineSpacing;
    const float blockHeight =
        lines.empty() ? 0.0f : font.getLineHeight() + lineAdvance * static_cast<float>(lines.size() - 1);
    // Lines are placed at x = 0 first; alignment shifts them once their widths are known.
    std::vector<size_t> firstGlyph;
    float top = 0.0f;  // baselines are measured from the block's top and moved below
    for (size_t n = 0; n < lines.size(); ++n) {
        const Line& line = lines[n];
        firstGlyph.push_back(result.glyphs.size());
        const float baseline = top - font.getAscender() - lineAdvance * static_cast<float>(n);
        const float width = shaped ? shapers[line.paragraph]->placeLine(line.begin, line.end, baseline, result.glyphs)
                                   : placeByCharacter(font, paragraphs[line.paragraph], line, baseline, result.glyphs);
        result.lineWidths.push_back(width);
    }
    firstGlyph.push_back(result.glyphs.size());

    float widest = 0.0f;
    for (float width : result.lineWidths) {
        widest = std::max(widest, width);
    }
    const float boxWidth = options.dimensions.width > 0.0f ? options.dimensions.width : widest;
    const float boxHeight = options.dimensions.height > 0.0f ? options.dimensions.height : blockHeight;
    result.contentSize = Size(boxWidth, boxHeight);
    result.lineCount = static_cast<int>(lines.size());

    top = boxHeight;
    if (options.vAlign == TextVAlignment::Center) {
        top = (boxHeight + blockHeight) * 0.5f;
    } else if (options.vAlign == TextVAlignment::Bottom) {
        top = blockHeight;
    }
    for (size_t n = 0; n < lines.size(); ++n) {
        float x = 0.0f;
        if (options.hAlign == TextHAlignment::Center) {
            x = (boxWidth - result.lineWidths[n]) * 0.5f;
        } else if (options.hAlign == TextHAlignment::Right) {
            x = boxWidth - result.lineWidths[n];
        }
        for (size_t g = firstGlyph[n]; g < firstGlyph[n + 1]; ++g) {
            result.glyphs[g].x += x;
            result.glyphs[g].baseline += top;
        }
    }
    return result;
}

}  // namespace engine
