#pragma once

#include <string>

#include "engine/base/RefPtr.h"
#include "engine/render/text/Font.h"
#include "engine/render/text/TextLayout.h"
#include "engine/render/text/TextMesh.h"
#include "engine/scene/Node.h"

namespace engine {

/// Options of a TrueType label; the defaults sit here.
struct TTFConfig {
    std::string fontFilePath;
    float fontSize = 12.0f;
    /// Outline thickness in pixels (0 = none); normally set through enableOutline.
    int outlineSize = 0;
};

/// A text node: UTF-8 text from a TrueType file, the bundled font standing in for any system font name, or a
/// bitmap font (.fnt). Anchor (0.5, 0.5); the content size is the laid-out text's (or the fixed dimensions).
/// Explicit line breaks, word wrap within a fixed width, horizontal and vertical alignment, outline (TrueType
/// only) and a drop shadow. Layout needs no GL context; drawing builds the glyph quads on first use after a
/// change and queues them through the ordinary quad batching.
class Label : public Node {
public:
    /// Null when the font file cannot be read.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size::ZERO, TextHAlignment hAlign = TextHAlignment::Left,
                                TextVAlignment vAlign = TextVAlignment::Top);
    static Label* createWithTTF(const TTFConfig& config, const std::string& text,
                                TextHAlignment hAlign = TextHAlignment::Left, float maxLineWidth = 0.0f);
    /// Any family name maps to the bundled font (a readable font file name is used as such).
    static Label* createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlign = TextHAlignment::Left,
                                       TextVAlignment vAlign = TextVAlignment::Top);
    static Label* createWithBMFont(const std::string& fntFile, const std::string& text,
                                   TextHAlignment hAlign = TextHAlignment::Left, float maxLineWidth = 0.0f);
    /// A label with no font yet: set one with setTTFConfig, setSystemFontName or setBMFontFilePath.
    static Label* create();

    Label();

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    /// Number of lines of the last layout.
    int getStringNumLines() const { return layout_.lineCount; }

    bool setTTFConfig(const TTFConfig& config);
    const TTFConfig& getTTFConfig() const { return ttf_; }
    bool setBMFontFilePath(const std::string& fntFile);
    void setSystemFontName(const std::string& name);
    const std::string& getSystemFontName() const { return systemFont_; }
    /// Points; for TrueType labels this is the configuration's size.
    void setSystemFontSize(float size);
    float getSystemFontSize() const { return systemFontSize_; }

    /// A fixed box (points); 0 in a dimension fits the text. A fixed width wraps.
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return options_.dimensions; }
    void setWidth(float width) { setDimensions(width, options_.dimensions.height); }
    void setHeight(float height) { setDimensions(options_.dimensions.width, height); }
    void setMaxLineWidth(float width) { setWidth(width); }
    void setAlignment(TextHAlignment hAlign, TextVAlignment vAlign);
    void setAlignment(TextHAlignment hAlign) { setAlignment(hAlign, options_.vAlign); }
    void setHorizontalAlignment(TextHAlignment hAlign) { setAlignment(hAlign, options_.vAlign); }
    void setVerticalAlignment(TextVAlignment vAlign) { setAlignment(options_.hAlign, vAlign); }
    TextHAlignment getHorizontalAlignment() const { return options_.hAlign; }
    TextVAlignment getVerticalAlignment() const { return options_.vAlign; }
    /// Extra points between lines.
    void setLineSpacing(float spacing);
    float getLineSpacing() const { return options_.lineSpacing; }

    /// The glyph colour (multiplied by the node's displayed colour and opacity).
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return style_.color; }
    /// An outline of `size` pixels around the glyphs (TrueType and system fonts; ignored for bitmap fonts).
    void enableOutline(const Color4B& color, int size);
    /// A copy of the glyphs offset by `offset` points beneath them; blur is not supported and ignored.
    void enableShadow(const Color4B& color = Color4B(0, 0, 0, 128), const Vec2& offset = Vec2(2, -2), int blur = 0);
    /// Switches outline and shadow off.
    void disableEffect();
    bool isOutlineEnabled() const { return outlineSize_ > 0; }
    bool isShadowEnabled() const { return style_.shadow; }

    void draw(DrawContext& context, const AffineTransform& world, bool worldChanged) override;

    /// The font in use, or null when none could be loaded.
    Font* getFont() const { return font_.get(); }

protected:
    void updateColor() override { meshDirty_ = true; }

private:
    bool loadFonts();
    void relayout();

    std::string text_;
    enum class Kind { None, TTF, System, Bitmap } kind_ = Kind::None;
    TTFConfig ttf_;
    std::string systemFont_ = "Arial";
    float systemFontSize_ = 12.0f;
    std::string bmFile_;
    int outlineSize_ = 0;
    TextLayoutOptions options_;
    TextStyle style_;

    RefPtr<Font> font_;
    RefPtr<Font> outlineFont_;
    TextLayoutResult layout_;
    TextMesh mesh_;
    bool meshDirty_ = true;
};

}  // namespace engine
