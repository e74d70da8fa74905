/*
 * Hands out shared fonts: a lookup builds a string key, returns the stored font on a hit, and
 * otherwise creates one and stores it. TrueType lookups go through one private path that creates
 * either a head font with a fallback chain or, when that chain asks back later, a member without
 * one. The two maps hold the references, so clearing them lets go of the fonts.
 */
#include "engine/render/text/FontCache.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/platform/FileUtils.h"

namespace engine {

FontCache* FontCache::getInstance() {
    static FontCache cache;
    return &cache;
}

// Copies the default list, so setFallbackFonts changes this member and leaves the shared static
// list as it was.
FontCache::FontCache() : fallbackFonts_(defaultFallbackFonts()) {}

const std::vector<std::string>& FontCache::defaultFallbackFonts() {
    static const std::vector<std::string> fonts = {
        "fonts/NotoSans-Regular.ttf",
        "fonts/NotoSansArabic-Regular.ttf",
        "fonts/NotoSansCJKjp-Subset.otf",
        "fonts/NotoSansCJKkr-Subset.otf",
        kBundledFont,
    };
    return fonts;
}

bool FontCache::isFontFileName(const std::string& name) {
    // Without this check size() - 4 would wrap around for short names and substr would throw.
    if (name.size() < 4) {
        return false;
    }
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

FontFreeType* FontCache::getTrueTypeFont(const std::string& fontFile, float pixelSize, int outlineSize) {
    return getFont(fontFile, pixelSize, outlineSize, true);
}

// The key uses the resolved path and the rounded size: 23.6 and 24.4 both give 24 and share one
// font, which matches the rounding in FontFreeType::init.
FontFreeType* FontCache::getFont(const std::string& fontFile, float pixelSize, int outlineSize, bool withChain) {
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(fontFile);
    // Fonts of a chain are kept apart from the heads of the same file: a chain never holds another chain.
    const std::string key = (path.empty() ? fontFile : path) + "|" + std::to_string(std::lround(pixelSize)) + "|" +
                            std::to_string(outlineSize) + (withChain ? "" : "|member");
    auto it = trueType_.find(key);
    if (it != trueType_.end()) {
        return it->second.get();
    }
    FontFreeType* font = FontFreeType::create(path.empty() ? fontFile : path, pixelSize, outlineSize);
    // A failure is not stored, so the next request for the same file tries again.
    if (font == nullptr) {
        return nullptr;
    }
    trueType_[key] = font;
    if (withChain) {
        std::vector<std::string> chain;
        for (const std::string& fallback : fallbackFonts_) {
            const std::string fallbackPath = files->fullPathForFilename(fallback);
            if (fallbackPath.empty() || fallbackPath == font->getFontPath()) {
                continue;  // not shipped here, or the head itself
            }
            chain.push_back(fallbackPath);
        }
        // Each member is opened when a character first needs it (the cache outlives its fonts).
        font->setFallbacks(std::move(chain), [this, pixelSize, outlineSize](const std::string& member) {
            // False keeps the member from getting a chain, which could lead back to the head.
            return getFont(member, pixelSize, outlineSize, false);
        });
    }
    return font;
}

// A file that exists but cannot be read falls through to the bundled font, so the result is null
// only when that font fails too.
FontFreeType* FontCache::getSystemFont(const std::string& familyName, float pixelSize, int outlineSize) {
    if (isFontFileName(familyName) && !FileUtils::getInstance()->fullPathForFilename(familyName).empty()) {
        if (FontFreeType* font = getTrueTypeFont(familyName, pixelSize, outlineSize)) {
            return font;
        }
    }
    return getTrueTypeFont(kBundledFont, pixelSize, outlineSize);
}

BitmapFont* FontCache::getBitmapFont(const std::string& fntFile) {
    const std::string path = FileUtils::getInstance()->fullPathForFilename(fntFile);
    // Both operands are const strings that outlive the reference, so nothing is copied.
    const std::string& key = path.empty() ? fntFile : path;
    auto it = bitmap_.find(key);
    if (it != bitmap_.end()) {
        return it->second.get();
    }
    BitmapFont* font = BitmapFont::create(key);
    if (font != nullptr) {
        bitmap_[key] = font;
    }
    return font;
}

void FontCache::releaseTextures() {
    for (auto& [key, font] : trueType_) {
        font->releaseTextures();
    }
    bitmap_.clear();  // their pages live in the texture cache; reloading the small .fnt text is cheap
}

void FontCache::removeAll() {
    trueType_.clear();
    bitmap_.clear();
}

}  // namespace engine
