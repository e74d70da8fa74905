#pragma once

#include <string>

#include "engine/base/RefPtr.h"
#include "engine/render/GLProgram.h"
#include "engine/render/ProgramState.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"

namespace engine {

class SpriteFrame;

/// A node that shows a rectangle of a texture. Anchor (0.5, 0.5); the content size is the rectangle's untrimmed
/// size (the frame's original size), and a different content size stretches the picture to it.
///
/// Drawing: one quad with the displayed colour and opacity (premultiplied by the opacity for premultiplied
/// textures), the blend function (by default (ONE, ONE_MINUS_SRC_ALPHA) for premultiplied textures and
/// (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) for the others) and the program: the program state's when one is set, else
/// the program, else the renderer's textured default. Sprites that share texture, program, state and blend are
/// drawn in one call when they follow each other. Outside the RenderContext's view (when it has one) nothing is
/// drawn. A sprite without a texture draws its texture rect's area in white.
class Sprite : public Node {
public:
    static Sprite* create();
    /// The whole image file (through the TextureCache); null when it cannot be loaded.
    static Sprite* create(const std::string& file);
    /// A rectangle of the image file in pixels (origin at the top-left, as the file is stored).
    static Sprite* create(const std::string& file, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    /// Null for a null frame or one whose texture cannot be loaded.
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    /// The frame of that name from the SpriteFrameCache; null when there is none.
    static Sprite* createWithSpriteFrameName(const std::string& name);

    Sprite();
    bool init() override;
    virtual bool initWithFile(const std::string& file);
    virtual bool initWithFile(const std::string& file, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    /// Every other initialiser ends here. A null texture makes an empty sprite showing rect as a white area.
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* frame);
    bool initWithSpriteFrameName(const std::string& name);

    /// Shows another texture; an empty texture rect becomes the whole texture. Resets the blend function to the
    /// texture's default unless one was set explicitly.
    virtual void setTexture(Texture2D* texture);
    /// Loads the file through the TextureCache and shows the whole of it; false when it cannot be loaded.
    bool setTexture(const std::string& file);
    Texture2D* getTexture() const { return texture_.get(); }

    /// The shown rectangle in texture pixels; the content size becomes its size.
    virtual void setTextureRect(const Rect& rect);
    /// The rectangle, whether it is stored turned a quarter clockwise, and the untrimmed size (content size).
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return rect_; }
    bool isTextureRectRotated() const { return rotated_; }
    /// Where the trimmed rectangle sits inside the content box (points from the bottom-left).
    const Vec2& getOffsetPosition() const { return offsetPosition_; }

    /// Shows the frame (texture, rect, rotation, offset and original size).
    virtual void setSpriteFrame(SpriteFrame* frame);
    void setSpriteFrame(const std::string& name);
    /// A new autoreleased frame describing what the sprite shows now (null without a texture).
    SpriteFrame* getSpriteFrame() const;
    bool isFrameDisplayed(SpriteFrame* frame) const;

    /// Mirrors the picture (not the children) about the vertical / horizontal centre line.
    void setFlippedX(bool flipped);
    bool isFlippedX() const { return flippedX_; }
    void setFlippedY(bool flipped);
    bool isFlippedY() const { return flippedY_; }

    void setBlendFunc(const BlendFunc& blend);
    const BlendFunc& getBlendFunc() const { return blend_; }

    /// A custom program for this sprite (null = the default); drops a program state of another program.
    void setGLProgram(GLProgram* program);
    GLProgram* getGLProgram() const;
    /// A program with uniform values of this sprite; its program wins over setGLProgram. Null removes it.
    void setProgramState(ProgramState* state);
    ProgramState* getProgramState() const { return state_.get(); }

    void setContentSize(const Size& size) override;

    /// The quad in node space (points), with colours and texture coordinates, as it is drawn.
    const Quad& getQuad() const;

    void draw(DrawContext& context, const AffineTransform& world, bool worldChanged) override;

protected:
    void updateColor() override { colorDirty_ = true; }
    void refreshQuad() const;

private:
    void updateOffsetPosition();

    RefPtr<Texture2D> texture_;
    RefPtr<GLProgram> program_;
    RefPtr<ProgramState> state_;
    Rect rect_;
    bool rotated_ = false;
    Size untrimmedSize_;
    Vec2 unflippedOffset_;
    Vec2 offsetPosition_;
    bool flippedX_ = false;
    bool flippedY_ = false;
    BlendFunc blend_ = BlendFunc::ALPHA_PREMULTIPLIED;
    bool blendSet_ = false;

    mutable Quad quad_;
    mutable bool quadDirty_ = true;
    mutable bool colorDirty_ = true;
    Quad worldQuad_;
    Rect worldBounds_;
    bool worldQuadValid_ = false;
};

}  // namespace engine
