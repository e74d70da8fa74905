/*
 * Loads one font file into memory, opens it with FreeType at a fixed size and turns glyphs into
 * atlas pictures on demand. Creation checks the input and sets up the face; later requests go from
 * character to glyph number, then to a cached record or to rasterisation. Shaping works on the
 * same face through HarfBuzz, with advances cached per glyph. Fallback fonts are opened through a
 * callback when first requested.
 */
#include "engine/render/text/FontFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <hb-ft.h>
#include <hb.h>

#include <cmath>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine {
namespace {

FT_Library library() {
    // The lambda runs once, so a failed start is remembered as null and later init calls fail at
    // their check.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            logError("render", "FreeType could not be initialised");
            return static_cast<FT_Library>(nullptr);
        }
        return l;
    }();
    return lib;
}

}  // namespace

struct FontFreeType::Face {
    std::string bytes;  // FreeType reads the font from this memory for the face's lifetime
    FT_Face face = nullptr;
    FT_Stroker stroker = nullptr;
    hb_font_t* harfBuzz = nullptr;  // over the face at its set size
    hb_font_t* shaping = nullptr;   // the same, with advances remembered; both made on first use
    std::unordered_map<uint32_t, hb_position_t> advances;
    // The order matters: the HarfBuzz fonts use the FreeType face without owning it, so they go
    // first. The bytes member is destroyed after this body, when FreeType no longer reads it.
    ~Face() {
        if (shaping != nullptr) {
            hb_font_destroy(shaping);
        }
        if (harfBuzz != nullptr) {
            hb_font_destroy(harfBuzz);
        }
        if (stroker != nullptr) {
            FT_Stroker_Done(stroker);
        }
        if (face != nullptr) {
            FT_Done_Face(face);
        }
    }
    // A hinted advance costs a hinting pass of the glyph; every layout asks for the same few again.
    static hb_position_t advance(hb_font_t* font, void* data, hb_codepoint_t glyph, void* /*user*/) {
        auto& known = static_cast<Face*>(data)->advances;
        auto it = known.find(glyph);
        if (it != known.end()) {
            return it->second;
        }
        // Asks the parent, since asking this font would call this function again without end.
        const hb_position_t value = hb_font_get_glyph_h_advance(hb_font_get_parent(font), glyph);
        known.emplace(glyph, value);
        return value;
    }
};

FontFreeType* FontFreeType::create(const std::string& fontFile, float pixelSize, int outlineSize) {
    auto* font = new FontFreeType();
    if (!font->init(fontFile, pixelSize, outlineSize)) {
        font->release();
        return nullptr;
    }
    font->autorelease();
    return font;
}

FontFreeType::~FontFreeType() = default;

void FontFreeType::setFallbacks(std::vector<std::string> paths,
                                std::function<FontFreeType*(const std::string& path)> open) {
    fallbacks_.clear();
    for (std::string& path : paths) {
        fallbacks_.push_back({std::move(path), nullptr, false});
    }
    openFallback_ = std::move(open);
}

Font* FontFreeType::getFallback(size_t index) {
    if (index >= fallbacks_.size()) {
        return nullptr;
    }
    Fallback& fallback = fallbacks_[index];
    if (!fallback.opened) {
        // Set before opening, so a fallback that fails stays null and is not tried again; callers
        // can get null for a valid index.
        fallback.opened = true;
        fallback.font = openFallback_ ? openFallback_(fallback.path) : nullptr;
    }
    return fallback.font.get();
}

bool FontFreeType::init(const std::string& fontFile, float pixelSize, int outlineSize) {
    // Written as a negated comparison so that NaN is rejected too.
    if (!(pixelSize > 0.0f) || pixelSize > 1024.0f || outlineSize < 0 || outlineSize > 64) {
        logError("render", "font size %.1f / outline %d out of range for \"%s\"", pixelSize, outlineSize,
                 fontFile.c_str());
        return false;
    }
    if (library() == nullptr) {
        return false;
    }
    FileUtils* files = FileUtils::getInstance();
    path_ = files->fullPathForFilename(fontFile);
    auto face = std::make_unique<Face>();
    if (path_.empty() || !files->getContents(path_, face->bytes) || face->bytes.empty()) {
        logError("render", "font file \"%s\" not found or empty", fontFile.c_str());
        return false;
    }
    if (FT_New_Memory_Face(library(), reinterpret_cast<const FT_Byte*>(face->bytes.data()),
                           static_cast<FT_Long>(face->bytes.size()), 0, &face->face) != 0) {
        face->face = nullptr;
        logError("render", "\"%s\" is not a font FreeType can read", path_.c_str());
        return false;
    }
    FT_Select_Charmap(face->face, FT_ENCODING_UNICODE);
    const auto pixels = static_cast<FT_UInt>(std::lround(pixelSize));
    if (FT_Set_Pixel_Sizes(face->face, 0, pixels) != 0) {
        logError("render", "font \"%s\" has no size %u", path_.c_str(), pixels);
        return false;
    }
    if (outlineSize > 0) {
        if (FT_Stroker_New(library(), &face->stroker) != 0) {
            face->stroker = nullptr;
            return false;
        }
        // The radius is in 1/64 pixel: an outline of 2 gives 128.
        FT_Stroker_Set(face->stroker, static_cast<FT_Fixed>(outlineSize) * 64, FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
    }
    const FT_Size_Metrics& metrics = face->face->size->metrics;
    ascender_ = static_cast<float>(metrics.ascender) / 64.0f;
    lineHeight_ = static_cast<float>(metrics.height) / 64.0f;
    pixelSize_ = static_cast<float>(pixels);
    outlineSize_ = outlineSize;
    // A page must hold the largest glyph: grow it for big sizes (glyphs can reach about twice the pixel size).
    int pageSize = 512;
    // Size 300 with outline 4 needs 2 * (300 + 8) + 8 = 624, so the page becomes 1024. The largest
    // accepted input, 1024 with outline 64, needs 2312 and ends at 4096.
    while (pageSize < 4096 && pageSize < 2 * (static_cast<int>(pixels) + 2 * outlineSize) + 8) {
        pageSize *= 2;
    }
    atlas_ = GlyphAtlas(pageSize);
    // Only the pointer moves; the Face and its bytes stay at the address FreeType was given.
    face_ = std::move(face);
    return true;
}

const GlyphInfo* FontFreeType::getGlyph(char32_t c) {
    // Characters the font lacks show its "missing" glyph (index 0), as text renderers usually do.
    return getGlyphByIndex(getGlyphIndex(c));
}

uint32_t FontFreeType::getGlyphIndex(char32_t c) {
    return FT_Get_Char_Index(face_->face, c);
}

// A glyph is rasterised at most once: successes go to glyphs_, failures to missing_. The returned
// pointer stays valid as more glyphs are added, because unordered_map does not move its elements
// when it grows.
const GlyphInfo* FontFreeType::getGlyphByIndex(uint32_t index) {
    auto it = glyphs_.find(index);
    if (it != glyphs_.end()) {
        return &it->second;
    }
    if (missing_.count(index) != 0) {
        return nullptr;
    }
    GlyphInfo info;
    if (index >= static_cast<uint32_t>(face_->face->num_glyphs) || !rasterise(index, info)) {
        missing_[index] = true;
        return nullptr;
    }
    return &glyphs_.emplace(index, info).first->second;
}

hb_font_t* FontFreeType::getShapingFont() {
    if (face_->shaping == nullptr) {
        face_->harfBuzz = hb_ft_font_create(face_->face, nullptr);
        // Advances as the rasteriser sees them (hinted), so shaped and drawn widths agree.
        hb_ft_font_set_load_flags(face_->harfBuzz, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP);
        // One function table serves all fonts; the Face passed as font data below tells advance
        // which cache to use.
        static hb_font_funcs_t* funcs = [] {
            hb_font_funcs_t* f = hb_font_funcs_create();
            hb_font_funcs_set_glyph_h_advance_func(f, &Face::advance, nullptr, nullptr);
            hb_font_funcs_make_immutable(f);
            return f;
        }();
        // Everything else passes through to the FreeType font underneath.
        face_->shaping = hb_font_create_sub_font(face_->harfBuzz);
        hb_font_set_funcs(face_->shaping, funcs, face_.get(), nullptr);
    }
    return face_->shaping;
}

bool FontFreeType::rasterise(uint32_t index, GlyphInfo& info) {
    FT_Face face = face_->face;
    // These flags must match those in getShapingFont, or shaped advances could differ from the
    // drawn glyphs.
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) {
        return false;
    }
    // Taken before stroking, so outline and plain glyphs advance equally and stay aligned.
    info.advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
    FT_Glyph glyph = nullptr;
    // Makes a copy owned by this function. The calls below that pass 1 last free their source only
    // on success, so each exit after this point must free glyph.
    if (FT_Get_Glyph(face->glyph, &glyph) != 0) {
        return false;
    }
    if (face_->stroker != nullptr && glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        // The outer border filled: the glyph grown by the outline width.
        FT_Glyph_StrokeBorder(&glyph, face_->stroker, 0, 1);
    }
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        FT_Done_Glyph(glyph);
        return false;
    }
    auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
    const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
    bool ok = true;
    const auto width = static_cast<int>(bitmap.width), height = static_cast<int>(bitmap.rows);
    // A space has an empty bitmap: it takes no atlas slot and still succeeds, since its advance
    // counts.
    if (width > 0 && height > 0) {
        // A negative pitch means rows stored bottom up, while the atlas expects the top row first
        // and one byte per pixel.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch < 0) {
            ok = false;
        } else {
            GlyphAtlas::Slot slot;
            ok = atlas_.add(bitmap.buffer, width, height, bitmap.pitch, slot);
            info.page = slot.page;
            info.uv = slot.uv;
        }
    }
    info.left = static_cast<float>(bitmapGlyph->left);
    info.top = static_cast<float>(bitmapGlyph->top);
    info.width = static_cast<float>(width);
    info.height = static_cast<float>(height);
    // Frees the bitmap too, so it comes after the atlas copy and the reads of left and top.
    FT_Done_Glyph(glyph);
    return ok;
}

float FontFreeType::getKerning(char32_t first, char32_t second) {
    FT_Face face = face_->face;
    if (!FT_HAS_KERNING(face)) {
        return 0.0f;
    }
    FT_Vector delta{0, 0};
    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, first), FT_Get_Char_Index(face, second), FT_KERNING_DEFAULT,
                       &delta) != 0) {
        return 0.0f;
    }
    // The distance is in 1/64 pixel: -64 moves the second character one pixel to the left.
    return static_cast<float>(delta.x) / 64.0f;
}

}  // namespace engine
