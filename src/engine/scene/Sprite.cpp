/*
 * Keeps one textured quad for a picture or a packed frame and queues it when drawn. Init methods
 * and setters store the texture, rectangle, trimming and flips, and mark the quad stale;
 * refreshQuad later turns that state into node-space corners, texture coordinates and colour. draw
 * transforms the quad to world space, skips it when it lies outside the view, and hands it to a
 * batch or to the renderer. The rectangle is in texture pixels, the untrimmed size is the picture
 * before its empty border was cut, and the content size may stretch both.
 */
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <utility>

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/RenderContext.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/detail/Create.h"
#include "engine/scene/detail/DrawUtil.h"

namespace engine {

Sprite* Sprite::create() {
    return detail::createWith<Sprite>([](Sprite& s) { return s.init(); });
}

Sprite* Sprite::create(const std::string& file) {
    return detail::createWith<Sprite>([&](Sprite& s) { return s.initWithFile(file); });
}

Sprite* Sprite::create(const std::string& file, const Rect& rect) {
    return detail::createWith<Sprite>([&](Sprite& s) { return s.initWithFile(file, rect); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return detail::createWith<Sprite>([&](Sprite& s) { return s.initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return detail::createWith<Sprite>([&](Sprite& s) { return s.initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return detail::createWith<Sprite>([&](Sprite& s) { return s.initWithSpriteFrame(frame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    return detail::createWith<Sprite>([&](Sprite& s) { return s.initWithSpriteFrameName(name); });
}

Sprite::Sprite() {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
}

bool Sprite::init() {
    // The empty rectangle makes draw return early, so a sprite without a picture queues nothing.
    return initWithTexture(nullptr, Rect::ZERO, false);
}

bool Sprite::initWithFile(const std::string& file) {
    Texture2D* texture = file.empty() ? nullptr : TextureCache::getInstance()->addImage(file);
    if (texture == nullptr) {
        logError("Sprite", "cannot show image file '%s'", file.c_str());
        return false;
    }
    return initWithTexture(texture);
}

bool Sprite::initWithFile(const std::string& file, const Rect& rect) {
    Texture2D* texture = file.empty() ? nullptr : TextureCache::getInstance()->addImage(file);
    if (texture == nullptr) {
        logError("Sprite", "cannot show image file '%s'", file.c_str());
        return false;
    }
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture) {
    const Rect rect = texture != nullptr ? Rect(Vec2::ZERO, texture->getContentSize()) : Rect::ZERO;
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
    return initWithTexture(texture, rect, false);
}

// All texture-based inits end here, and the order matters. Clearing blendSet_ lets setTexture
// choose the blend function again, and clearing texture_ makes it treat even the same texture as
// new. The offset must be reset before setTextureRect, which computes the position from it.
// Passing rect.size as the untrimmed size means no border was cut.
bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    flippedX_ = flippedY_ = false;
    blendSet_ = false;
    unflippedOffset_ = Vec2::ZERO;
    texture_ = nullptr;
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!ENGINE_CHECK(frame != nullptr, "sprite from a null frame; look the frame up first")) {
        return false;
    }
    Texture2D* texture = frame->getTexture();
    if (texture == nullptr) {
        logError("Sprite", "the frame's texture '%s' cannot be loaded", frame->getTextureFilename().c_str());
        return false;
    }
    // This sets up the sprite as if the frame were untrimmed; setSpriteFrame below adds the
    // frame's offset and original size.
    if (!initWithTexture(texture, frame->getRect(), frame->isRotated())) {
        return false;
    }
    setSpriteFrame(frame);
    return true;
}

bool Sprite::initWithSpriteFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (frame == nullptr) {
        logError("Sprite", "no sprite frame named '%s'", name.c_str());
        return false;
    }
    return initWithSpriteFrame(frame);
}

void Sprite::setTexture(Texture2D* texture) {
    if (texture != texture_.get()) {
        texture_ = texture;
        quadDirty_ = true;
        // The vertex colour depends on whether the texture is premultiplied, so it goes stale with
        // the texture.
        colorDirty_ = true;
        // Only a sprite without a rectangle takes the whole texture. Otherwise the rectangle is
        // kept, which lets a caller swap in a texture with the same layout.
        if (texture != nullptr && rect_.size == Size::ZERO) {
            setTextureRect(Rect(Vec2::ZERO, texture->getContentSize()));
        }
    }
    // Kept outside the change test so that init also refreshes the blend function for a null
    // texture, which counts as premultiplied. A blend function set by the caller is left alone.
    if (!blendSet_) {
        blend_ = detail::blendFor(texture_ ? texture_->hasPremultipliedAlpha() : true);
    }
}

bool Sprite::setTexture(const std::string& file) {
    Texture2D* texture = file.empty() ? nullptr : TextureCache::getInstance()->addImage(file);
    if (texture == nullptr) {
        return false;
    }
    setTexture(texture);
    // The overload above keeps an existing rectangle, so the whole file has to be selected
    // explicitly.
    setTextureRect(Rect(Vec2::ZERO, texture->getContentSize()));
    return true;
}

void Sprite::setTextureRect(const Rect& rect) {
    setTextureRect(rect, false, rect.size);
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    rect_ = rect;
    rotated_ = rotated;
    untrimmedSize_ = untrimmedSize;
    // Undoes any earlier stretching: the content size returns to the untrimmed size.
    Node::setContentSize(untrimmedSize);
    updateOffsetPosition();
    quadDirty_ = true;
}

// Finds the lower-left corner of the trimmed picture inside the untrimmed box; the frame offset is
// measured between their centres. With widths 100 and 60 and offset 5, x is 5 + 20 = 25. Flipped
// it is -5 + 20 = 15, which equals the former right margin, so the border is mirrored with the
// picture.
void Sprite::updateOffsetPosition() {
    offsetPosition_.x =
        (flippedX_ ? -unflippedOffset_.x : unflippedOffset_.x) + (untrimmedSize_.width - rect_.size.width) / 2.0f;
    offsetPosition_.y =
        (flippedY_ ? -unflippedOffset_.y : unflippedOffset_.y) + (untrimmedSize_.height - rect_.size.height) / 2.0f;
    quadDirty_ = true;
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!ENGINE_CHECK(frame != nullptr, "setSpriteFrame with a null frame; nothing changed")) {
        return;
    }
    Texture2D* texture = frame->getTexture();
    if (texture != nullptr) {
        setTexture(texture);
    }
    // Must be stored before setTextureRect, which computes the offset position from it.
    unflippedOffset_ = frame->getOffset();
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
}

void Sprite::setSpriteFrame(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (frame == nullptr) {
        logError("Sprite", "no sprite frame named '%s'", name.c_str());
        return;
    }
    setSpriteFrame(frame);
}

SpriteFrame* Sprite::getSpriteFrame() const {
    if (!texture_) {
        return nullptr;
    }
    // Describes the sprite's current state instead of handing back the frame that was set, so use
    // isFrameDisplayed rather than comparing pointers.
    return SpriteFrame::createWithTexture(texture_.get(), rect_, rotated_, unflippedOffset_, untrimmedSize_);
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    // Compares by value, so another frame object for the same region, rotation and offset also
    // counts as displayed.
    return frame != nullptr && frame->getTexture() == texture_.get() && frame->getRect() == rect_ &&
           frame->isRotated() == rotated_ && frame->getOffset() == unflippedOffset_;
}

void Sprite::setFlippedX(bool flipped) {
    if (flipped == flippedX_) {
        return;
    }
    flippedX_ = flipped;
    // A flip moves the trimmed box as well as mirroring the picture; the call also marks the quad
    // stale so that refreshQuad swaps the texture coordinates.
    updateOffsetPosition();
}

void Sprite::setFlippedY(bool flipped) {
    if (flipped == flippedY_) {
        return;
    }
    flippedY_ = flipped;
    updateOffsetPosition();
}

void Sprite::setBlendFunc(const BlendFunc& blend) {
    blend_ = blend;
    // Stops later texture changes from replacing this choice, until initWithTexture clears the
    // flag.
    blendSet_ = true;
}

void Sprite::setGLProgram(GLProgram* program) {
    program_ = program;
    // A state belonging to another program is dropped, because getGLProgram prefers the state's
    // program and would hide the new one.
    if (state_ && state_->getProgram() != program) {
        state_ = nullptr;
    }
}

GLProgram* Sprite::getGLProgram() const {
    return state_ ? state_->getProgram() : program_.get();
}

void Sprite::setProgramState(ProgramState* state) {
    state_ = state;
}

void Sprite::setContentSize(const Size& size) {
    if (size == getContentSize()) {
        return;
    }
    // The rectangle and untrimmed size stay as they are; refreshQuad scales them to the new size.
    Node::setContentSize(size);
    quadDirty_ = true;
}

// The reference is to the cached quad, so a later refresh changes what the caller sees. Corners
// are in node space.
const Quad& Sprite::getQuad() const {
    refreshQuad();
    return quad_;
}

// Does the least work the flags allow: a stale quad is rebuilt whole, while a stale colour alone
// rewrites only the four vertex colours.
void Sprite::refreshQuad() const {
    if (!quadDirty_ && !colorDirty_) {
        return;
    }
    const bool premultiplied = texture_ ? texture_->hasPremultipliedAlpha() : true;
    const Color4B color = detail::vertexColor(getDisplayedColor(), getDisplayedOpacity(), premultiplied);
    if (quadDirty_) {
        // Stretch the untrimmed box onto the content size.
        const Size& content = getContentSize();
        // The scale falls back to 1 for an empty picture, which would otherwise divide by zero. An
        // untrimmed width of 100 shown at 200 gives 2, so a trimmed box at x 25 and 60 wide moves
        // to 50 and becomes 120 wide.
        const float sx = untrimmedSize_.width > 0.0f ? content.width / untrimmedSize_.width : 1.0f;
        const float sy = untrimmedSize_.height > 0.0f ? content.height / untrimmedSize_.height : 1.0f;
        const Rect box(offsetPosition_.x * sx, offsetPosition_.y * sy, rect_.size.width * sx, rect_.size.height * sy);
        Rect uv(0, 0, 1, 1);
        if (texture_) {
            // A rotated rectangle occupies height x width pixels of the texture.
            const Rect region = rotated_ ? Rect(rect_.origin, Size(rect_.size.height, rect_.size.width)) : rect_;
            const float tw = static_cast<float>(texture_->getPixelsWide());
            const float th = static_cast<float>(texture_->getPixelsHigh());
            // A rotated 40 x 20 picture at (64, 32) in a 256 x 256 texture covers 20 x 40 pixels
            // there, so u runs from 0.25 to about 0.328 and v from 0.125 to about 0.281.
            uv = Rect(region.getMinX() / tw, region.getMinY() / th, region.size.width / tw, region.size.height / th);
        }
        quad_ = Quad::make(box, uv, color);
        if (rotated_) {
            // Packed a quarter turn clockwise: the picture's bottom-left is the region's top-left, and so on.
            const float l = uv.getMinX(), r = uv.getMaxX(), t = uv.getMinY(), b = uv.getMaxY();
            // Replaces the upright mapping from Quad::make. Moving right in the picture means
            // moving down the texture, so bottom-left and bottom-right share u and differ in v.
            quad_.bl.u = l, quad_.bl.v = t;
            quad_.br.u = l, quad_.br.v = b;
            quad_.tl.u = r, quad_.tl.v = t;
            quad_.tr.u = r, quad_.tr.v = b;
        }
        auto swapUV = [](Vertex& a, Vertex& b) {
            std::swap(a.u, b.u);
            std::swap(a.v, b.v);
        };
        // Flips come after the rotation and swap coordinates between displayed corners, so the
        // same code serves upright and rotated frames. Positions do not change.
        if (flippedX_) {
            swapUV(quad_.bl, quad_.br);
            swapUV(quad_.tl, quad_.tr);
        }
        if (flippedY_) {
            swapUV(quad_.bl, quad_.tl);
            swapUV(quad_.br, quad_.tr);
        }
    } else {
        quad_.bl.color = quad_.br.color = quad_.tl.color = quad_.tr.color = color;
    }
    quadDirty_ = false;
    colorDirty_ = false;
}

void Sprite::draw(DrawContext& context, const AffineTransform& world, bool worldChanged) {
    RenderContext* rc = RenderContext::from(context);
    if (rc == nullptr || rect_.size.width <= 0.0f || rect_.size.height <= 0.0f) {
        return;
    }
    // A sprite that is unchanged and has not moved reuses its world quad and bounds.
    if (quadDirty_ || colorDirty_ || worldChanged || !worldQuadValid_) {
        refreshQuad();
        worldQuad_ = quad_.transformed(world);
        worldQuadValid_ = true;
        const Quad& q = worldQuad_;
        // All four corners are compared because a rotated or mirrored transform can put any of
        // them at an extreme.
        const float minX = std::min(std::min(q.bl.x, q.br.x), std::min(q.tl.x, q.tr.x));
        const float maxX = std::max(std::max(q.bl.x, q.br.x), std::max(q.tl.x, q.tr.x));
        const float minY = std::min(std::min(q.bl.y, q.br.y), std::min(q.tl.y, q.tr.y));
        const float maxY = std::max(std::max(q.bl.y, q.br.y), std::max(q.tl.y, q.tr.y));
        worldBounds_ = Rect(minX, minY, maxX - minX, maxY - minY);
    }
    const Rect& view = rc->view;
    // The comparisons are strict, so a sprite that just touches the view's edge is still drawn.
    if (!view.isEmpty() && (worldBounds_.getMaxX() < view.getMinX() || worldBounds_.getMinX() > view.getMaxX() ||
                            worldBounds_.getMaxY() < view.getMinY() || worldBounds_.getMinY() > view.getMaxY())) {
        return;
    }
    // Only the quad joins the batch: this sprite's program, state, blend function and global z are
    // not passed along. A different texture falls through to a command of its own.
    if (rc->batchQuads != nullptr && rc->batchTexture == texture_.get()) {
        rc->batchQuads->push_back(worldQuad_);
        return;
    }
    QuadCommand command;
    command.globalZ = getGlobalZOrder();
    command.texture = texture_.get();
    command.program = program_.get();
    command.state = state_.get();
    command.blend = blend_;
    // Points at a member, not a local, so the quad outlives this call.
    command.quads = &worldQuad_;
    command.quadCount = 1;
    rc->getRenderer().addQuads(command);
}

}  // namespace engine
