#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/render/Texture2D.h"
#include "engine/render/text/Font.h"

namespace engine {

/// A bitmap font in the common ".fnt" text format ("info", "common", "page", "char", "kerning" lines of
/// key=value pairs). Unknown lines and keys are ignored; damaged lines are skipped with a log line; page images
/// are loaded through the TextureCache from the .fnt file's folder when first drawn.
class BitmapFont : public Font {
public:
    /// Reads the .fnt file through FileUtils. Autoreleased; null when it is missing or holds no usable "common"
    /// line and no characters.
    static BitmapFont* create(const std::string& fntFile);
    /// Parses .fnt text; pages are looked up under directory (with a trailing "/", may be ""). Null when the text
    /// is unusable; error then says why.
    static BitmapFont* createWithText(std::string_view text, const std::string& directory, std::string* error);

    float getLineHeight() const override { return lineHeight_; }
    float getAscender() const override { return base_; }
    const GlyphInfo* getGlyph(char32_t c) override;
    float getKerning(char32_t first, char32_t second) override;
    Texture2D* getPageTexture(int page) override;

    /// The "info" size, in pixels (0 when absent).
    float getFontSize() const { return fontSize_; }
    size_t getGlyphCount() const { return glyphs_.size(); }
    const std::vector<std::string>& getPageFiles() const { return pageFiles_; }
    /// Lines that were skipped as damaged.
    int getSkippedLines() const { return skipped_; }

protected:
    BitmapFont() = default;

private:
    bool parse(std::string_view text, std::string& error);

    float fontSize_ = 0.0f;
    float lineHeight_ = 0.0f;
    float base_ = 0.0f;
    float scaleW_ = 0.0f, scaleH_ = 0.0f;
    int skipped_ = 0;
    std::string directory_;
    std::vector<std::string> pageFiles_;
    std::vector<RefPtr<Texture2D>> pageTextures_;
    std::unordered_map<char32_t, GlyphInfo> glyphs_;
    std::unordered_map<uint64_t, float> kerning_;
};

}  // namespace engine
