/*
 * Builds autoreleased frames that describe a region of a texture. The public factories check their
 * texture source and share one helper for the geometry. A frame made from a texture holds it at
 * once, while one made from a file name keeps the name until getTexture is first called.
 */
#include "engine/scene/SpriteFrame.h"

#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"

namespace engine {

SpriteFrame* SpriteFrame::make(const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize) {
    auto* frame = new SpriteFrame();
    frame->rect_ = rect;
    frame->rotated_ = rotated;
    frame->offset_ = offset;
    frame->originalSize_ = originalSize;
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::create(const std::string& textureFile, const Rect& rect) {
    // The short form means an untrimmed, unturned picture: no offset, and an original size equal
    // to the rectangle's.
    return create(textureFile, rect, false, Vec2::ZERO, rect.size);
}

SpriteFrame* SpriteFrame::create(const std::string& textureFile, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize) {
    if (!ENGINE_CHECK(!textureFile.empty(), "sprite frame without a texture file; give one")) {
        return nullptr;
    }
    SpriteFrame* frame = make(rect, rotated, offset, originalSize);
    frame->textureFile_ = textureFile;
    return frame;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    return createWithTexture(texture, rect, false, Vec2::ZERO, rect.size);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize) {
    if (!ENGINE_CHECK(texture != nullptr, "sprite frame with a null texture; load the texture first")) {
        return nullptr;
    }
    SpriteFrame* frame = make(rect, rotated, offset, originalSize);
    frame->texture_ = texture;
    return frame;
}

Texture2D* SpriteFrame::getTexture() {
    // A texture already held wins over the file name. After a failed load texture_ stays null, so
    // the next call tries the file again.
    if (!texture_ && !textureFile_.empty()) {
        texture_ = TextureCache::getInstance()->addImage(textureFile_);
    }
    return texture_.get();
}

}  // namespace engine
