#pragma once

#include <string>
#include <unordered_map>

#include "engine/base/RefPtr.h"
#include "engine/render/text/BitmapFont.h"
#include "engine/render/text/FontFreeType.h"

namespace engine {

/// Shared fonts: TrueType per (file, pixel size, outline size), each with its own glyph atlas, and bitmap fonts
/// per file. Main thread only.
class FontCache {
public:
    /// The bundled font that system fonts map to (a resource path).
    static constexpr const char* kBundledFont = "fonts/DejaVuSans.ttf";

    static FontCache* getInstance();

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
    std::unordered_map<std::string, RefPtr<FontFreeType>> trueType_;
    std::unordered_map<std::string, RefPtr<BitmapFont>> bitmap_;
};

}  // namespace engine
