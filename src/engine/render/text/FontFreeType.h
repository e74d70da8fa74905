#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/render/text/Font.h"
#include "engine/render/text/GlyphAtlas.h"

namespace engine {

/// A TrueType/OpenType font at one pixel size, read through FileUtils and rasterised by FreeType into its own
/// glyph atlas. With an outline size the glyphs are the outline shapes (the glyph grown by that many pixels),
/// drawn beneath the plain glyphs of the same font and size. Text is shaped with HarfBuzz over the same face, and
/// characters the font lacks come from its fallback fonts (same size and outline). Main thread only.
class FontFreeType : public Font {
public:
    /// Autoreleased; null (with a log line) when the file is missing or not a font, or the size is not positive.
    /// Use FontCache to share fonts.
    static FontFreeType* create(const std::string& fontFile, float pixelSize, int outlineSize = 0);

    float getLineHeight() const override { return lineHeight_; }
    float getAscender() const override { return ascender_; }
    const GlyphInfo* getGlyph(char32_t c) override;
    float getKerning(char32_t first, char32_t second) override;
    Texture2D* getPageTexture(int page) override { return atlas_.getTexture(page); }
    const GlyphInfo* getGlyphByIndex(uint32_t index) override;
    uint32_t getGlyphIndex(char32_t c) override;
    hb_font_t* getShapingFont() override;
    size_t getFallbackCount() const override { return fallbacks_.size(); }
    /// Opens a fallback given by path the first time it is asked for; null when it cannot be opened.
    Font* getFallback(size_t index) override;

    /// The fonts tried after this one, by path (fonts of a chain have no chain of their own): `open` makes each the
    /// first time a character this font lacks asks for it, so a text in the head font's script never reads the other
    /// files (the browser build fetches a font file only then).
    void setFallbacks(std::vector<std::string> paths, std::function<FontFreeType*(const std::string& path)> open);

    float getPixelSize() const { return pixelSize_; }
    int getOutlineSize() const { return outlineSize_; }
    const std::string& getFontPath() const { return path_; }
    void releaseTextures() { atlas_.releaseTextures(); }

protected:
    FontFreeType() = default;
    ~FontFreeType() override;

private:
    struct Face;
    bool init(const std::string& fontFile, float pixelSize, int outlineSize);
    bool rasterise(uint32_t index, GlyphInfo& info);

    std::unique_ptr<Face> face_;
    std::string path_;
    float pixelSize_ = 0.0f;
    int outlineSize_ = 0;
    float lineHeight_ = 0.0f;
    float ascender_ = 0.0f;
    GlyphAtlas atlas_;
    std::unordered_map<uint32_t, GlyphInfo> glyphs_;  // by glyph number
    std::unordered_map<uint32_t, bool> missing_;
    struct Fallback {
        std::string path;
        RefPtr<FontFreeType> font;
        bool opened = false;
    };
    std::vector<Fallback> fallbacks_;
    std::function<FontFreeType*(const std::string& path)> openFallback_;
};

}  // namespace engine
