#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/render/text/BitmapFont.h"
#include "engine/render/text/FontFreeType.h"

namespace engine {

/// Shared fonts: TrueType per (file, pixel size, outline size), each with its own glyph atlas, and bitmap fonts
/// per file. Every TrueType font gets the fallback chain: the fallback fonts that exist, at its size and outline,
/// minus its own file, so a character it lacks comes from the first of them that has it. Main thread only.
class FontCache {
public:
    /// The bundled font that system fonts map to (a resource path).
    static constexpr const char* kBundledFont = "fonts/DejaVuSans.ttf";

    static FontCache* getInstance();

    /// The shipped fallback chain (resource paths): Latin, Cyrillic and Greek, Arabic, Japanese, Korean, and the
    /// bundled font last.
    static const std::vector<std::string>& defaultFallbackFonts();
    /// Replaces the chain for fonts made from now on (fonts already made keep theirs; removeAll drops them).
    void setFallbackFonts(std::vector<std::string> fonts) { fallbackFonts_ = std::move(fonts); }
    const std::vector<std::string>& getFallbackFonts() const { return fallbackFonts_; }

    /// The TrueType font; null when the file is missing or unreadable.
    FontFreeType* getTrueTypeFont(const std::string& fontFile, float pixelSize, int outlineSize = 0);
    /// A "system" font by family name: this engine ships one font and uses it for every family. A name that is
    /// itself a readable font file is used as such.
    FontFreeType* getSystemFont(const std::string& familyName, float pixelSize, int outlineSize = 0);
    BitmapFont* getBitmapFont(const std::string& fntFile);

    /// True for names that look like font files (".ttf", ".otf", ".ttc").
    static bool isFontFileName(const std::string& name);

    /// Drops the atlas textures (keeping the glyph pictures); call before the GL context goes away.
    void releaseTextures();
    /// Drops every font.
    void removeAll();

private:
    FontCache();
    FontFreeType* getFont(const std::string& fontFile, float pixelSize, int outlineSize, bool withChain);

    std::vector<std::string> fallbackFonts_;
    std::unordered_map<std::string, RefPtr<FontFreeType>> trueType_;
    std::unordered_map<std::string, RefPtr<BitmapFont>> bitmap_;
};

}  // namespace engine
