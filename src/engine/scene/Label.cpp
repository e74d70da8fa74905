/*
 * Keeps a text node's string, fonts, layout and quads in step. Setters store their value and redo
 * only the stages that depend on it: a font change reloads the fonts and lays out again, a text or
 * box change only lays out, and a colour change only marks the mesh stale. Drawing rebuilds a
 * stale mesh and then submits it, so several changes between two frames cost one mesh build.
 */
#include "engine/scene/Label.h"

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/text/FontCache.h"
#include "engine/scene/RenderContext.h"
#include "engine/scene/detail/Create.h"

namespace engine {

namespace {

// Multiplies two channels as fractions of 255, rounded to nearest: 255 leaves the other value
// unchanged, and 128 with 128 gives 64. The product is computed as int, so it cannot overflow.
uint8_t scale(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>((a * b + 127) / 255);
}

Color4B tinted(const Color4B& c, const Color3B& tint, uint8_t opacity) {
    return Color4B(scale(c.r, tint.r), scale(c.g, tint.g), scale(c.b, tint.b), scale(c.a, opacity));
}
}  // namespace

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    // Options and text are stored first because setTTFConfig lays the text out at once; its result
    // decides whether creation succeeds.
    return detail::createWith<Label>([&](Label& l) {
        l.options_.dimensions = dimensions;
        l.options_.hAlign = hAlign;
        l.options_.vAlign = vAlign;
        l.text_ = text;
        TTFConfig config;
        config.fontFilePath = fontFile;
        config.fontSize = fontSize;
        return l.setTTFConfig(config);
    });
}

Label* Label::createWithTTF(const TTFConfig& config, const std::string& text, TextHAlignment hAlign,
                            float maxLineWidth) {
    return detail::createWith<Label>([&](Label& l) {
        // Height 0 leaves the box open downwards, so only the width limits the lines.
        l.options_.dimensions = Size(maxLineWidth, 0);
        l.options_.hAlign = hAlign;
        l.text_ = text;
        return l.setTTFConfig(config);
    });
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    return detail::createWith<Label>([&](Label& l) {
        l.options_.dimensions = dimensions;
        l.options_.hAlign = hAlign;
        l.options_.vAlign = vAlign;
        l.text_ = text;
        l.kind_ = Kind::System;
        l.systemFont_ = fontName;
        l.systemFontSize_ = fontSize;
        return l.loadFonts();
    });
}

Label* Label::createWithBMFont(const std::string& fntFile, const std::string& text, TextHAlignment hAlign,
                               float maxLineWidth) {
    return detail::createWith<Label>([&](Label& l) {
        l.options_.dimensions = Size(maxLineWidth, 0);
        l.options_.hAlign = hAlign;
        l.text_ = text;
        return l.setBMFontFilePath(fntFile);
    });
}

Label* Label::create() {
    return detail::createWith<Label>([](Label&) { return true; });
}

Label::Label() {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
}

// Fetches the fonts for the current kind and size from the cache, then lays out again even when
// loading failed, so the layout never describes a font the label has dropped.
bool Label::loadFonts() {
    FontCache* cache = FontCache::getInstance();
    font_ = nullptr;
    outlineFont_ = nullptr;
    switch (kind_) {
        case Kind::None:
            break;
        case Kind::TTF:
            font_ = cache->getTrueTypeFont(ttf_.fontFilePath, ttf_.fontSize);
            // The outline font is optional: if it cannot be had, the mesh is built without an
            // outline and loading still counts as a success.
            if (font_ && outlineSize_ > 0) {
                outlineFont_ = cache->getTrueTypeFont(ttf_.fontFilePath, ttf_.fontSize, outlineSize_);
            }
            break;
        case Kind::System:
            font_ = cache->getSystemFont(systemFont_, systemFontSize_);
            if (font_ && outlineSize_ > 0) {
                outlineFont_ = cache->getSystemFont(systemFont_, systemFontSize_, outlineSize_);
            }
            break;
        case Kind::Bitmap:
            font_ = cache->getBitmapFont(bmFile_);
            break;
    }
    relayout();
    // A label with no font chosen yet is valid; any other kind needs its plain font.
    return kind_ == Kind::None || font_;
}

void Label::relayout() {
    if (font_) {
        layout_ = layoutText(*font_, text_, options_);
    } else {
        // With no font there are no glyphs, but a fixed box still gives the node its size.
        layout_ = TextLayoutResult{};
        layout_.contentSize = options_.dimensions;
    }
    setContentSize(layout_.contentSize);
    // The mesh is only marked here because building it needs a GL context, which layout does not.
    meshDirty_ = true;
}

void Label::setString(const std::string& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    relayout();
}

bool Label::setTTFConfig(const TTFConfig& config) {
    kind_ = Kind::TTF;
    ttf_ = config;
    if (config.outlineSize > 0) {
        outlineSize_ = config.outlineSize;
    }
    // Kept equal to the configuration's size, since setSystemFontSize compares against it to
    // detect a change.
    systemFontSize_ = config.fontSize;
    if (!loadFonts()) {
        logError("Label", "cannot load font '%s'", config.fontFilePath.c_str());
        return false;
    }
    return true;
}

bool Label::setBMFontFilePath(const std::string& fntFile) {
    kind_ = Kind::Bitmap;
    bmFile_ = fntFile;
    if (!loadFonts()) {
        logError("Label", "cannot load bitmap font '%s'", fntFile.c_str());
        return false;
    }
    return true;
}

void Label::setSystemFontName(const std::string& name) {
    // The kind is compared too, so naming the same font still switches a TrueType or bitmap label
    // over.
    if (kind_ == Kind::System && name == systemFont_) {
        return;
    }
    kind_ = Kind::System;
    systemFont_ = name;
    loadFonts();
}

void Label::setSystemFontSize(float size) {
    if (size == systemFontSize_) {
        return;
    }
    systemFontSize_ = size;
    // loadFonts reads the TrueType size from ttf_, so the new size must be there before the call.
    if (kind_ == Kind::TTF) {
        ttf_.fontSize = size;
    }
    loadFonts();
}

void Label::setDimensions(float width, float height) {
    if (Size(width, height) == options_.dimensions) {
        return;
    }
    options_.dimensions = Size(width, height);
    relayout();
}

void Label::setAlignment(TextHAlignment hAlign, TextVAlignment vAlign) {
    if (hAlign == options_.hAlign && vAlign == options_.vAlign) {
        return;
    }
    options_.hAlign = hAlign;
    options_.vAlign = vAlign;
    relayout();
}

void Label::setLineSpacing(float spacing) {
    if (spacing == options_.lineSpacing) {
        return;
    }
    options_.lineSpacing = spacing;
    relayout();
}

void Label::setTextColor(const Color4B& color) {
    style_.color = color;
    meshDirty_ = true;
}

void Label::enableOutline(const Color4B& color, int size) {
    style_.outlineColor = color;
    // A new colour alone needs no font work; only a new thickness fetches another outline font.
    if (size != outlineSize_) {
        outlineSize_ = size > 0 ? size : 0;
        ttf_.outlineSize = outlineSize_;
        loadFonts();
    }
    meshDirty_ = true;
}

void Label::enableShadow(const Color4B& color, const Vec2& offset, int /*blur*/) {
    style_.shadow = true;
    style_.shadowColor = color;
    style_.shadowOffset = offset;
    meshDirty_ = true;
}

void Label::disableEffect() {
    style_.shadow = false;
    // The shadow is just an extra pass in the mesh, so fonts are reloaded only when an outline was
    // on.
    if (outlineSize_ != 0) {
        outlineSize_ = 0;
        ttf_.outlineSize = 0;
        loadFonts();
    }
    meshDirty_ = true;
}

void Label::draw(DrawContext& context, const AffineTransform& world, bool /*worldChanged*/) {
    RenderContext* rc = RenderContext::from(context);
    // font_ is dereferenced below, so a label without one stops here, as does one with no glyphs.
    if (rc == nullptr || !font_ || layout_.glyphs.empty()) {
        return;
    }
    if (meshDirty_) {
        // Works on a copy so the stored colours stay untinted; otherwise each rebuild would
        // multiply the tint in again.
        TextStyle style = style_;
        const Color3B& tint = getDisplayedColor();
        const uint8_t opacity = getDisplayedOpacity();
        style.color = tinted(style_.color, tint, opacity);
        // The outline and shadow take the node's opacity but not its colour: a shadow alpha of 128
        // at opacity 128 becomes 64.
        style.outlineColor = tinted(style_.outlineColor, Color3B::WHITE, opacity);
        style.shadowColor = tinted(style_.shadowColor, Color3B::WHITE, opacity);
        mesh_.build(*font_, outlineFont_.get(), layout_, style);
        meshDirty_ = false;
    }
    // The quads stay in the text's own space and get the world transform here, so moving the node
    // needs no rebuild.
    mesh_.submit(rc->getRenderer(), getGlobalZOrder(), world);
}

}  // namespace engine
