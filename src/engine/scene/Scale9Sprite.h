#pragma once

#include <array>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/render/GLProgram.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"

namespace engine {

class SpriteFrame;

/// A nine-slice sprite: the picture is cut by the cap insets into corners (kept at their size), edges (stretched
/// along one axis) and a centre (stretched both ways) that together fill the content size. The cap insets are the
/// centre rectangle in the picture's pixels, origin at its top-left (as the file is stored); an empty rectangle
/// means the middle third each way. When the content size is smaller than the corners, they shrink in proportion.
/// With nine-slicing off the whole picture is stretched to the content size. Anchor (0.5, 0.5). Frames packed
/// rotated are not supported (refused with a log line).
class Scale9Sprite : public Node {
public:
    enum class State { Normal, Gray };

    static Scale9Sprite* create();
    /// Null when the file cannot be loaded.
    static Scale9Sprite* create(const std::string& file, const Rect& capInsets = Rect::ZERO);
    /// A rectangle of the file (pixels, origin at the top-left).
    static Scale9Sprite* create(const std::string& file, const Rect& rect, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect::ZERO);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets = Rect::ZERO);

    Scale9Sprite();
    bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    /// A null texture makes an empty sprite (draws nothing). The content size becomes the rect's size.
    bool initWithTexture(Texture2D* texture, const Rect& rect, const Rect& capInsets);
    bool initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
    /// Shows another frame keeping the content size and cap insets.
    bool setSpriteFrame(SpriteFrame* frame);

    Texture2D* getTexture() const { return texture_.get(); }
    const Rect& getTextureRect() const { return rect_; }
    /// The picture's own size (the texture rect's size).
    Size getOriginalSize() const { return rect_.size; }

    void setCapInsets(const Rect& insets);
    const Rect& getCapInsets() const { return capInsets_; }
    float getInsetLeft() const;
    float getInsetRight() const;
    float getInsetTop() const;
    float getInsetBottom() const;

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9Enabled_; }
    /// The size the slices fill (the content size).
    void setPreferredSize(const Size& size) { setContentSize(size); }
    Size getPreferredSize() const { return getContentSize(); }

    /// Gray draws through the grey program (colour by luminance, alpha kept).
    void setState(State state);
    State getState() const { return state_; }
    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }

    void setContentSize(const Size& size) override;
    /// The quads in node space (9 when slicing, 1 otherwise; none without a texture).
    size_t getQuadCount() const;

    void draw(DrawContext& context, const AffineTransform& world, bool worldChanged) override;

protected:
    void updateColor() override { dirty_ = true; }

private:
    void rebuild() const;

    RefPtr<Texture2D> texture_;
    Rect rect_;
    Rect capInsets_;
    bool scale9Enabled_ = true;
    State state_ = State::Normal;
    BlendFunc blend_ = BlendFunc::ALPHA_PREMULTIPLIED;

    mutable std::array<Quad, 9> quads_;
    mutable size_t quadCount_ = 0;
    mutable bool dirty_ = true;
    std::array<Quad, 9> worldQuads_;
};

}  // namespace engine
