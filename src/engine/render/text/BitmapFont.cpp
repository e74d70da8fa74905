/*
 * Parses a text font description into lookup tables for glyphs, kerning pairs and page images.
 * create() finds and reads the file, createWithText() builds the font, and parse() walks the text
 * line by line, splitting each into key=value fields and choosing by the first word. Glyph metrics
 * and texture regions are worked out during parsing, so a "common" line must come before the
 * characters that use its sizes. Page images wait until getPageTexture() first asks for them.
 */
#include "engine/render/text/BitmapFont.h"

#include <charconv>
#include <cstdlib>
#include <optional>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/TextureCache.h"

namespace engine {
namespace {

// Bounds the page ids, and so how far one "page" line can grow pageFiles_.
constexpr int kMaxPages = 64;
// Default limit for numbers either way; sums of two such values fit a long, and each converts to
// float exactly.
constexpr long kMaxCoordinate = 1 << 16;

/// The key=value pairs of one line; values may be quoted (quotes removed) and hold spaces then.
class LineFields {
public:
    // Keys and values are views into the line, so its text must outlive this object. In char id=65
    // face="My Font" the word char is passed over, id gives 65 and face gives My Font. No blanks
    // may stand around the equals sign: "size = 12" yields no field.
    explicit LineFields(std::string_view line) {
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
                ++i;
            }
            const size_t keyStart = i;
            while (i < line.size() && line[i] != '=' && line[i] != ' ' && line[i] != '\t') {
                ++i;
            }
            const std::string_view key = line.substr(keyStart, i - keyStart);
            if (i >= line.size() || line[i] != '=') {
                continue;  // a bare word (the line's tag, or junk)
            }
            ++i;
            std::string_view value;
            if (i < line.size() && line[i] == '"') {
                // A value whose closing quote is missing runs to the end of the line.
                const size_t end = line.find('"', i + 1);
                const size_t stop = end == std::string_view::npos ? line.size() : end;
                value = line.substr(i + 1, stop - i - 1);
                i = end == std::string_view::npos ? line.size() : end + 1;
            } else {
                const size_t start = i;
                while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
                    ++i;
                }
                value = line.substr(start, i - start);
            }
            if (!key.empty()) {
                fields_.emplace_back(key, value);
            }
        }
    }

    // The first of several equal keys wins.
    std::optional<std::string_view> text(std::string_view key) const {
        for (const auto& [k, v] : fields_) {
            if (k == key) {
                return v;
            }
        }
        return std::nullopt;
    }

    /// The integer under the key when present, well formed and within [lo, hi].
    std::optional<long> number(std::string_view key, long lo = -kMaxCoordinate, long hi = kMaxCoordinate) const {
        auto v = text(key);
        if (!v) {
            return std::nullopt;
        }
        long out = 0;
        const char* begin = v->data();
        const char* end = begin + v->size();
        auto [ptr, ec] = std::from_chars(begin, end, out);
        // The whole value must be a number: "12px", "1.5" and an empty value all count as absent,
        // just like one out of range.
        if (ec != std::errc() || ptr != end || out < lo || out > hi) {
            return std::nullopt;
        }
        return out;
    }

private:
    std::vector<std::pair<std::string_view, std::string_view>> fields_;
};

// A blank line gives an empty word, which matches no tag in parse() and so is ignored.
std::string_view firstWord(std::string_view line) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return {};
    }
    size_t end = line.find_first_of(" \t", start);
    return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// The first character fills the upper 32 bits, so order matters: A then V gives
// 0x0000004100000056, and V then A is a different pair.
uint64_t kerningKey(char32_t a, char32_t b) {
    return (static_cast<uint64_t>(a) << 32) | b;
}

}  // namespace

BitmapFont* BitmapFont::create(const std::string& fntFile) {
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(fntFile);
    std::string text;
    if (path.empty() || !files->getContents(path, text)) {
        logError("render", "bitmap font \"%s\" not found", fntFile.c_str());
        return nullptr;
    }
    const size_t slash = path.rfind('/');
    // The slash is kept, so a page name can be appended directly: "fonts/a.fnt" gives "fonts/".
    const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string error;
    BitmapFont* font = createWithText(text, directory, &error);
    if (font == nullptr) {
        logError("render", "bitmap font \"%s\" unusable: %s", path.c_str(), error.c_str());
    }
    return font;
}

BitmapFont* BitmapFont::createWithText(std::string_view text, const std::string& directory, std::string* error) {
    auto* font = new BitmapFont();
    font->directory_ = directory;
    std::string why;
    if (!font->parse(text, why)) {
        if (error != nullptr) {
            *error = why;
        }
        font->release();
        return nullptr;
    }
    font->autorelease();
    return font;
}

// Damaged lines are counted and passed over; the parse as a whole fails only without a valid
// "common" line or without a single usable character.
bool BitmapFont::parse(std::string_view text, std::string& error) {
    bool haveCommon = false;
    int lineNumber = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(pos, end - pos);
        // After a last line with no newline this lands past the end and stops the loop.
        pos = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::string_view tag = firstWord(line);
        const LineFields fields(line);
        if (tag == "info") {
            // A size of -32 is stored as 32.
            fontSize_ = static_cast<float>(std::abs(fields.number("size").value_or(0)));
        } else if (tag == "common") {
            auto lineHeight = fields.number("lineHeight", 1);
            auto base = fields.number("base", 0);
            auto scaleW = fields.number("scaleW", 1);
            auto scaleH = fields.number("scaleH", 1);
            if (!lineHeight || !scaleW || !scaleH) {
                ++skipped_;
                logError("render", "bitmap font line %d: \"common\" needs lineHeight, scaleW and scaleH above 0",
                         lineNumber);
                continue;
            }
            lineHeight_ = static_cast<float>(*lineHeight);
            // Without a usable base, the baseline is put at the bottom of the line.
            base_ = static_cast<float>(base.value_or(*lineHeight));
            scaleW_ = static_cast<float>(*scaleW);
            scaleH_ = static_cast<float>(*scaleH);
            haveCommon = true;
        } else if (tag == "page") {
            auto id = fields.number("id", 0, kMaxPages - 1);
            auto file = fields.text("file");
            if (!id || !file || file->empty()) {
                ++skipped_;
                logError("render", "bitmap font line %d: \"page\" needs an id below %d and a file", lineNumber,
                         kMaxPages);
                continue;
            }
            // Page ids may come in any order. Id 2 on its own grows the list to three, and the
            // gaps stay empty names, for which getPageTexture() returns null.
            if (pageFiles_.size() <= static_cast<size_t>(*id)) {
                pageFiles_.resize(static_cast<size_t>(*id) + 1);
            }
            pageFiles_[static_cast<size_t>(*id)] = std::string(*file);
        } else if (tag == "char") {
            auto id = fields.number("id", 0, 0x10FFFF);
            auto x = fields.number("x", 0), y = fields.number("y", 0);
            auto w = fields.number("width", 0), h = fields.number("height", 0);
            auto page = fields.number("page", 0, kMaxPages - 1);
            // Zero width or height is allowed, so a space can have an advance and no picture.
            if (!id || !x || !y || !w || !h || !haveCommon) {
                ++skipped_;
                logError("render", "bitmap font line %d: damaged \"char\" (or before \"common\"), skipped", lineNumber);
                continue;
            }
            // Keeps the region within 0..1. Touching the edge is fine: x 240 plus width 16 fits a
            // page 256 wide.
            if (*x + *w > scaleW_ || *y + *h > scaleH_) {
                ++skipped_;
                logError("render", "bitmap font line %d: char %ld lies outside the %gx%g page, skipped", lineNumber,
                         *id, scaleW_, scaleH_);
                continue;
            }
            GlyphInfo info;
            info.advance = static_cast<float>(fields.number("xadvance").value_or(*w));
            info.left = static_cast<float>(fields.number("xoffset").value_or(0));
            // yoffset counts down from the line's top, while top counts up from the baseline: base
            // 26 and yoffset 6 give 20, and yoffset 30 gives -4, below the baseline.
            info.top = base_ - static_cast<float>(fields.number("yoffset").value_or(0));
            info.width = static_cast<float>(*w);
            info.height = static_cast<float>(*h);
            info.page = static_cast<int>(page.value_or(0));
            // On a page 256 wide, x 64 and width 16 become 0.25 and 0.0625.
            info.uv = Rect(static_cast<float>(*x) / scaleW_, static_cast<float>(*y) / scaleH_,
                           static_cast<float>(*w) / scaleW_, static_cast<float>(*h) / scaleH_);
            // A repeated id replaces the earlier glyph.
            glyphs_[static_cast<char32_t>(*id)] = info;
        } else if (tag == "kerning") {
            auto first = fields.number("first", 0, 0x10FFFF);
            auto second = fields.number("second", 0, 0x10FFFF);
            auto amount = fields.number("amount");
            if (!first || !second || !amount) {
                ++skipped_;
                continue;
            }
            kerning_[kerningKey(static_cast<char32_t>(*first), static_cast<char32_t>(*second))] =
                static_cast<float>(*amount);
        }
    }
    if (!haveCommon) {
        error = "no valid \"common\" line (lineHeight, scaleW, scaleH)";
        return false;
    }
    if (glyphs_.empty()) {
        error = "no valid \"char\" lines";
        return false;
    }
    // Matching lengths let getPageTexture() check a page number against pageFiles_ alone and index
    // both lists.
    pageTextures_.resize(pageFiles_.size());
    return true;
}

// The pointer leads into glyphs_, which only parse() fills, so it stays valid as long as the font
// does.
const GlyphInfo* BitmapFont::getGlyph(char32_t c) {
    auto it = glyphs_.find(c);
    if (it == glyphs_.end()) {
        // Fonts are often cut down to the characters in use; show '?' for the rest when the font has it.
        it = glyphs_.find(U'?');
    }
    return it == glyphs_.end() ? nullptr : &it->second;
}

// Looks up the characters as given, so one shown as '?' doesn't pick up the kerning of '?'.
float BitmapFont::getKerning(char32_t first, char32_t second) {
    auto it = kerning_.find(kerningKey(first, second));
    return it == kerning_.end() ? 0.0f : it->second;
}

Texture2D* BitmapFont::getPageTexture(int page) {
    if (page < 0 || page >= static_cast<int>(pageFiles_.size()) || pageFiles_[static_cast<size_t>(page)].empty()) {
        return nullptr;
    }
    auto& slot = pageTextures_[static_cast<size_t>(page)];
    // The slot keeps a reference to a loaded page, and callers borrow the pointer. While the slot
    // is empty, as after a failed load, each call asks the cache again.
    if (!slot) {
        const std::string& file = pageFiles_[static_cast<size_t>(page)];
        slot = TextureCache::getInstance()->addImage(FileUtils::isAbsolutePath(file) ? file : directory_ + file);
    }
    return slot.get();
}

}  // namespace engine
