#include "engine/render/text/detail/Shaper.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>

#include "engine/render/text/Font.h"

namespace engine::detail {
namespace {

bool carriesNoScript(hb_script_t script) {
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

}  // namespace

ShapedParagraph::ShapedParagraph(Font& head, const std::u32string& text) : text_(text), buffer_(hb_buffer_create()) {
    // A glyph's font number is its place here; a fallback is asked for when a character first needs it.
    fonts_.assign(1 + head.getFallbackCount(), nullptr);
    fonts_[0] = &head;
    asked_.assign(fonts_.size(), false);
    asked_[0] = true;
    assignScripts();
    assignFonts();
    assignLevels();
    advances_.assign(text_.size(), 0.0f);
    wholeRuns_ = runsOf(0, text_.size());
    wholeGlyphs_.resize(wholeRuns_.size());
    for (size_t r = 0; r < wholeRuns_.size(); ++r) {
        shape(wholeRuns_[r], wholeGlyphs_[r]);
        for (const Glyph& g : wholeGlyphs_[r]) {
            advances_[g.cluster] += g.advance;
        }
    }
}

ShapedParagraph::~ShapedParagraph() {
    hb_buffer_destroy(buffer_);
}

Font* ShapedParagraph::fontAt(size_t index) {
    if (!asked_[index]) {
        asked_[index] = true;
        fonts_[index] = fonts_[0]->getFallback(index - 1);
    }
    return fonts_[index];
}

void ShapedParagraph::assignScripts() {
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    scriptOf_.resize(text_.size());
    hb_script_t last = HB_SCRIPT_COMMON;
    size_t firstReal = text_.size();
    for (size_t i = 0; i < text_.size(); ++i) {
        hb_script_t script = hb_unicode_script(unicode, text_[i]);
        if (carriesNoScript(script)) {
            script = last;  // spaces, digits and marks belong to the run they sit in
        } else if (firstReal == text_.size()) {
            firstReal = i;
        }
        last = script;
        scriptOf_[i] = script;
    }
    // Leading neutral characters take the script of the first character that has one.
    for (size_t i = 0; i < firstReal && firstReal < text_.size(); ++i) {
        scriptOf_[i] = scriptOf_[firstReal];
    }
}

void ShapedParagraph::assignFonts() {
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    fontOf_.assign(text_.size(), 0);
    uint16_t previous = 0;
    for (size_t i = 0; i < text_.size(); ++i) {
        const char32_t c = text_[i];
        const bool neutral = carriesNoScript(hb_unicode_script(unicode, c));
        // A neutral character stays in the font of its neighbour when that font has it, so runs stay whole.
        if (i > 0 && neutral && fontAt(previous) != nullptr && fontAt(previous)->getGlyphIndex(c) != 0) {
            fontOf_[i] = previous;
            continue;
        }
        uint16_t chosen = 0;
        for (size_t f = 0; f < fonts_.size(); ++f) {
            if (fontAt(f) != nullptr && fontAt(f)->getGlyphIndex(c) != 0) {
                chosen = static_cast<uint16_t>(f);
                break;
            }
        }
        fontOf_[i] = chosen;
        previous = chosen;
    }
}

void ShapedParagraph::assignLevels() {
    levelOf_.assign(text_.size(), 0);
    bool anyRightToLeft = false;
    for (char32_t c : text_) {
        anyRightToLeft = anyRightToLeft || FRIBIDI_IS_RTL(fribidi_get_bidi_type(c));
    }
    if (!anyRightToLeft || text_.empty()) {
        return;  // all left to right: skip the algorithm
    }
    const auto length = static_cast<FriBidiStrIndex>(text_.size());
    const auto* chars = reinterpret_cast<const FriBidiChar*>(text_.data());
    std::vector<FriBidiCharType> types(text_.size());
    std::vector<FriBidiBracketType> brackets(text_.size());
    std::vector<FriBidiLevel> levels(text_.size());
    fribidi_get_bidi_types(chars, length, types.data());
    fribidi_get_bracket_types(chars, length, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;  // from the first strong character
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction, levels.data()) == 0) {
        return;
    }
    for (size_t i = 0; i < text_.size(); ++i) {
        levelOf_[i] = static_cast<uint8_t>(levels[i]);
    }
}

std::vector<ShapedParagraph::Run> ShapedParagraph::runsOf(size_t begin, size_t end) const {
    std::vector<Run> runs;
    for (size_t i = begin; i < end; ++i) {
        if (!runs.empty() && runs.back().font == fontOf_[i] && runs.back().level == levelOf_[i] &&
            runs.back().script == scriptOf_[i]) {
            runs.back().end = i + 1;
        } else {
            runs.push_back({i, i + 1, fontOf_[i], levelOf_[i], scriptOf_[i]});
        }
    }
    return runs;
}

void ShapedParagraph::shape(const Run& run, std::vector<Glyph>& out) {
    out.clear();
    hb_buffer_t* buffer = buffer_;
    hb_buffer_clear_contents(buffer);
    // The whole paragraph goes in as context, so joining forms at the run's edges are right.
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text_.data()), static_cast<int>(text_.size()),
                        static_cast<unsigned>(run.begin), static_cast<int>(run.end - run.begin));
    hb_buffer_set_direction(buffer, (run.level & 1) != 0 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, static_cast<hb_script_t>(run.script));
    hb_buffer_guess_segment_properties(buffer);
    hb_font_t* font = fontAt(run.font) != nullptr ? fontAt(run.font)->getShapingFont() : nullptr;
    if (font == nullptr) {
        return;
    }
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    out.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        out.push_back({info[i].codepoint, info[i].cluster, static_cast<float>(pos[i].x_advance) / 64.0f,
                       static_cast<float>(pos[i].x_offset) / 64.0f, static_cast<float>(pos[i].y_offset) / 64.0f});
    }
}

float ShapedParagraph::placeLine(size_t begin, size_t end, float baseline, std::vector<PlacedGlyph>& out) {
    // A line that is the whole paragraph (most labels) reuses the shaping that measured it.
    const bool whole = begin == 0 && end == text_.size();
    std::vector<Run> lineRuns;
    if (!whole) {
        lineRuns = runsOf(begin, end);
    }
    const std::vector<Run>& runs = whole ? wholeRuns_ : lineRuns;
    // Visual order of the runs: from the highest level down to the lowest odd one, reverse every stretch of runs
    // at that level or above.
    std::vector<size_t> order(runs.size());
    uint8_t highest = 0, lowestOdd = 255;
    for (size_t i = 0; i < runs.size(); ++i) {
        order[i] = i;
        highest = std::max(highest, runs[i].level);
        if ((runs[i].level & 1) != 0) {
            lowestOdd = std::min(lowestOdd, runs[i].level);
        }
    }
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (size_t i = 0; i < order.size();) {
            if (runs[order[i]].level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < order.size() && runs[order[j]].level >= level) {
                ++j;
            }
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                         order.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }
    float pen = 0.0f;
    for (size_t r : order) {
        const Run& run = runs[r];
        if (!whole) {
            shape(run, scratch_);
        }
        // Right-to-left runs come out of the shaper in visual order already.
        for (const Glyph& g : whole ? wholeGlyphs_[r] : scratch_) {
            PlacedGlyph placed;
            placed.ch = text_[g.cluster];
            placed.x = pen + g.dx;
            placed.baseline = baseline + g.dy;
            placed.glyph = g.index;
            placed.font = run.font;
            out.push_back(placed);
            pen += g.advance;
        }
    }
    return pen;
}

}  // namespace engine::detail
