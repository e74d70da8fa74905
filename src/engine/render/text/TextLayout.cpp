#include "engine/render/text/TextLayout.h"

#include <algorithm>

#include "engine/render/text/Font.h"
#include "engine/render/text/Utf8.h"

namespace engine {
namespace {

struct Line {
    std::u32string text;
    float width = 0.0f;
};

bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}

/// Scripts written without spaces may break between any two characters.
bool breaksAnywhere(char32_t c) {
    return c >= 0x2E80 && c <= 0x9FFF;
}

class Measurer {
public:
    explicit Measurer(Font& font) : font_(font) {}
    float advance(char32_t prev, char32_t c) {
        const GlyphInfo* glyph = font_.getGlyph(c);
        if (glyph == nullptr) {
            return 0.0f;
        }
        return glyph->advance + (prev != 0 ? font_.getKerning(prev, c) : 0.0f);
    }
    float width(const std::u32string& s) {
        float w = 0.0f;
        char32_t prev = 0;
        for (char32_t c : s) {
            w += advance(prev, c);
            prev = c;
        }
        return w;
    }

private:
    Font& font_;
};

void trimTrailingSpaces(std::u32string& s) {
    while (!s.empty() && isSpace(s.back())) {
        s.pop_back();
    }
}

/// Greedy wrapping of one paragraph into lines no wider than maxWidth (when maxWidth > 0).
void wrapParagraph(const std::u32string& paragraph, float maxWidth, Measurer& measure, std::vector<Line>& out) {
    if (maxWidth <= 0.0f) {
        out.push_back({paragraph, measure.width(paragraph)});
        return;
    }
    std::u32string line;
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
        const std::u32string unit = paragraph.substr(i, j - i);
        i = j;
        std::u32string candidate = line + unit;
        if (measure.width(candidate) <= maxWidth || line.empty()) {
            line = std::move(candidate);
        } else if (isSpace(unit[0])) {
            // Spaces at a break vanish.
            trimTrailingSpaces(line);
            out.push_back({line, measure.width(line)});
            line.clear();
            continue;
        } else {
            trimTrailingSpaces(line);
            out.push_back({line, measure.width(line)});
            line = unit;
        }
        // A single word wider than the box is broken between characters, in one pass over it (measuring every
        // prefix anew made a long word take seconds).
        if (line.size() > 1 && measure.width(line) > maxWidth) {
            size_t start = 0;
            while (start < line.size()) {
                size_t end = start + 1;
                float width = measure.advance(0, line[start]);
                while (end < line.size()) {
                    const float next = width + measure.advance(line[end - 1], line[end]);
                    if (next > maxWidth) {
                        break;
                    }
                    width = next;
                    ++end;
                }
                if (end == line.size()) {
                    break;  // the rest fits: it stays the open line
                }
                out.push_back({line.substr(start, end - start), width});
                start = end;
                while (start < line.size() && (line[start] == U' ' || line[start] == U'\t')) {
                    ++start;
                }
            }
            line.erase(0, start);
        }
    }
    out.push_back({line, measure.width(line)});
}

}  // namespace

TextLayoutResult layoutText(Font& font, std::string_view utf8, const TextLayoutOptions& options) {
    TextLayoutResult result;
    const std::u32string text = utf8ToUtf32(utf8);
    Measurer measure(font);

    std::vector<Line> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(U'\n', start);
        std::u32string paragraph = text.substr(start, end == std::u32string::npos ? std::u32string::npos : end - start);
        if (!paragraph.empty() && paragraph.back() == U'\r') {
            paragraph.pop_back();
        }
        wrapParagraph(paragraph, options.dimensions.width, measure, lines);
        if (end == std::u32string::npos) {
            break;
        }
        start = end + 1;
    }

    const float lineAdvance = font.getLineHeight() + options.lineSpacing;
    const float blockHeight =
        lines.empty() ? 0.0f : font.getLineHeight() + lineAdvance * static_cast<float>(lines.size() - 1);
    float widest = 0.0f;
    for (const Line& line : lines) {
        widest = std::max(widest, line.width);
    }
    const float boxWidth = options.dimensions.width > 0.0f ? options.dimensions.width : widest;
    const float boxHeight = options.dimensions.height > 0.0f ? options.dimensions.height : blockHeight;
    result.contentSize = Size(boxWidth, boxHeight);
    result.lineCount = static_cast<int>(lines.size());

    float top = boxHeight;
    if (options.vAlign == TextVAlignment::Center) {
        top = (boxHeight + blockHeight) * 0.5f;
    } else if (options.vAlign == TextVAlignment::Bottom) {
        top = blockHeight;
    }
    for (size_t n = 0; n < lines.size(); ++n) {
        const Line& line = lines[n];
        result.lineWidths.push_back(line.width);
        float x = 0.0f;
        if (options.hAlign == TextHAlignment::Center) {
            x = (boxWidth - line.width) * 0.5f;
        } else if (options.hAlign == TextHAlignment::Right) {
            x = boxWidth - line.width;
        }
        const float baseline = top - font.getAscender() - lineAdvance * static_cast<float>(n);
        char32_t prev = 0;
        for (char32_t c : line.text) {
            const GlyphInfo* glyph = font.getGlyph(c);
            if (glyph == nullptr) {
                continue;
            }
            if (prev != 0) {
                x += font.getKerning(prev, c);
            }
            result.glyphs.push_back({c, x, baseline});
            x += glyph->advance;
            prev = c;
        }
    }
    return result;
}

}  // namespace engine
