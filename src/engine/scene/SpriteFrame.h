#pragma once

#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Texture2D.h"

namespace engine {

/// A region of a texture that a sprite shows: the rectangle in texture pixels (for a rotated frame the region in
/// the texture is rect.height wide and rect.width high: it was turned a quarter clockwise when packed), the
/// offset of the trimmed rectangle's centre from the original picture's centre (points, y up) and the original
/// (untrimmed) size. The texture is either given or loaded from its file through the TextureCache on first use.
class SpriteFrame : public Ref {
public:
    /// Autoreleased frames; null for a null texture or an empty file name.
    static SpriteFrame* create(const std::string& textureFile, const Rect& rect);
    static SpriteFrame* create(const std::string& textureFile, const Rect& rect, bool rotated, const Vec2& offset,
                               const Size& originalSize);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                          const Size& originalSize);

    /// The texture, loading the file on first use (needs a GL context then); null when it cannot be loaded.
    Texture2D* getTexture();
    void setTexture(Texture2D* texture) { texture_ = texture; }
    const std::string& getTextureFilename() const { return textureFile_; }

    const Rect& getRect() const { return rect_; }
    void setRect(const Rect& rect) { rect_ = rect; }
    bool isRotated() const { return rotated_; }
    void setRotated(bool rotated) { rotated_ = rotated; }
    const Vec2& getOffset() const { return offset_; }
    void setOffset(const Vec2& offset) { offset_ = offset; }
    const Size& getOriginalSize() const { return originalSize_; }
    void setOriginalSize(const Size& size) { originalSize_ = size; }

private:
    SpriteFrame() = default;
    static SpriteFrame* make(const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize);

    RefPtr<Texture2D> texture_;
    std::string textureFile_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
};

}  // namespace engine
