/*
 * Stretches a picture over the content size while keeping its corners unstretched, using up to
 * nine quads. The init methods all end in initWithTexture, which stores the picture and marks the
 * geometry stale. Setters that affect the quads only set dirty_, and rebuild recomputes the
 * node-space quads when draw or getQuadCount next needs them. draw then transforms these into a
 * second array and queues them as one command, so moving the node never forces a rebuild.
 */
#include "engine/scene/Scale9Sprite.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/RenderContext.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/detail/Create.h"
#include "engine/scene/detail/DrawUtil.h"

namespace engine {

Scale9Sprite* Scale9Sprite::create() {
    // A null texture is accepted here, and rebuild then produces no quads.
    return detail::createWith<Scale9Sprite>(
        [](Scale9Sprite& s) { return s.initWithTexture(nullptr, Rect::ZERO, Rect::ZERO); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& capInsets) {
    return detail::createWith<Scale9Sprite>(
        [&](Scale9Sprite& s) { return s.initWithFile(file, Rect::ZERO, capInsets); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets) {
    return detail::createWith<Scale9Sprite>([&](Scale9Sprite& s) { return s.initWithFile(file, rect, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    return detail::createWith<Scale9Sprite>([&](Scale9Sprite& s) { return s.initWithSpriteFrame(frame, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    return detail::createWith<Scale9Sprite>([&](Scale9Sprite& s) {
        SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
        if (frame == nullptr) {
            logError("Scale9Sprite", "no sprite frame named '%s'", name.c_str());
            return false;
        }
        return s.initWithSpriteFrame(frame, capInsets);
    });
}

Scale9Sprite::Scale9Sprite() {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets) {
    Texture2D* texture = file.empty() ? nullptr : TextureCache::getInstance()->addImage(file);
    if (texture == nullptr) {
        logError("Scale9Sprite", "cannot show image file '%s'", file.c_str());
        return false;
    }
    return initWithTexture(texture, rect.size == Size::ZERO ? Rect(Vec2::ZERO, texture->getContentSize()) : rect,
                           capInsets);
}

// Every successful init passes through here and replaces picture, insets, blend function and
// content size together. The base setContentSize is called directly, and dirty_ is set regardless,
// because a new texture of the same size still needs new quads.
bool Scale9Sprite::initWithTexture(Texture2D* texture, const Rect& rect, const Rect& capInsets) {
    texture_ = texture;
    rect_ = rect;
    capInsets_ = capInsets;
    blend_ = detail::blendFor(texture == nullptr || texture->hasPremultipliedAlpha());
    Node::setContentSize(rect.size);
    dirty_ = true;
    return true;
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (!ENGINE_CHECK(frame != nullptr, "nine-slice sprite from a null frame; look the frame up first")) {
        return false;
    }
    // rebuild maps columns to u and rows to v, which does not hold for a picture stored on its
    // side.
    if (frame->isRotated()) {
        logError("Scale9Sprite", "frames packed rotated cannot be nine-sliced; pack it unrotated");
        return false;
    }
    Texture2D* texture = frame->getTexture();
    if (texture == nullptr) {
        logError("Scale9Sprite", "the frame's texture '%s' cannot be loaded", frame->getTextureFilename().c_str());
        return false;
    }
    return initWithTexture(texture, frame->getRect(), capInsets);
}

bool Scale9Sprite::setSpriteFrame(SpriteFrame* frame) {
    // Init resets the content size to the frame's, so the old one is saved and put back. A refused
    // frame returns before anything is stored, which leaves the current picture as it was.
    const Size size = getContentSize();
    if (!initWithSpriteFrame(frame, capInsets_)) {
        return false;
    }
    setContentSize(size);
    return true;
}

void Scale9Sprite::setCapInsets(const Rect& insets) {
    if (insets == capInsets_) {
        return;
    }
    capInsets_ = insets;
    dirty_ = true;
}

// Insets are measured inwards from each side of the picture. For a picture 30 wide and a centre
// from x 10 to 22, left is 10 and right is 30 - 22 = 8; with an empty centre both are 10. Clamping
// keeps a centre that reaches beyond the picture from giving a negative inset or one wider than
// the picture.
float Scale9Sprite::getInsetLeft() const {
    return capInsets_.isEmpty() ? rect_.size.width / 3.0f : std::clamp(capInsets_.getMinX(), 0.0f, rect_.size.width);
}

float Scale9Sprite::getInsetRight() const {
    return capInsets_.isEmpty() ? rect_.size.width / 3.0f
                                : std::clamp(rect_.size.width - capInsets_.getMaxX(), 0.0f, rect_.size.width);
}

float Scale9Sprite::getInsetTop() const {
    return capInsets_.isEmpty() ? rect_.size.height / 3.0f : std::clamp(capInsets_.getMinY(), 0.0f, rect_.size.height);
}

float Scale9Sprite::getInsetBottom() const {
    return capInsets_.isEmpty() ? rect_.size.height / 3.0f
                                : std::clamp(rect_.size.height - capInsets_.getMaxY(), 0.0f, rect_.size.height);
}

void Scale9Sprite::setScale9Enabled(bool enabled) {
    if (enabled == scale9Enabled_) {
        return;
    }
    scale9Enabled_ = enabled;
    dirty_ = true;
}

void Scale9Sprite::setState(State state) {
    // The quads do not depend on the state; draw picks the program from it, so no rebuild is
    // needed.
    state_ = state;
}

void Scale9Sprite::setContentSize(const Size& size) {
    if (size == getContentSize()) {
        return;
    }
    Node::setContentSize(size);
    dirty_ = true;
}

size_t Scale9Sprite::getQuadCount() const {
    rebuild();
    return quadCount_;
}

// Const so that getQuadCount can call it; the cached quads, count and flag are mutable for this.
void Scale9Sprite::rebuild() const {
    if (!dirty_) {
        return;
    }
    // Cleared before the early returns, so a sprite with nothing to show is not examined again
    // until something changes.
    dirty_ = false;
    quadCount_ = 0;
    if (!texture_ || rect_.size.width <= 0.0f || rect_.size.height <= 0.0f) {
        return;
    }
    const Color4B color =
        detail::vertexColor(getDisplayedColor(), getDisplayedOpacity(), texture_->hasPremultipliedAlpha());
    const float tw = static_cast<float>(texture_->getPixelsWide());
    const float th = static_cast<float>(texture_->getPixelsHigh());
    const Size& size = getContentSize();
    if (!scale9Enabled_) {
        // Without slicing one quad maps the whole texture rectangle onto the content box, and the
        // insets play no part.
        quads_[0] = Quad::make(
            Rect(0, 0, size.width, size.height),
            Rect(rect_.getMinX() / tw, rect_.getMinY() / th, rect_.size.width / tw, rect_.size.height / th), color);
        quadCount_ = 1;
        return;
    }
    float left = getInsetLeft(), right = getInsetRight(), top = getInsetTop(), bottom = getInsetBottom();
    // Column and row edges in the picture's pixels (x from the left, y from the top).
    const float px[4] = {0, left, rect_.size.width - right, rect_.size.width};
    // These source edges use the full insets and must be computed before the shrinking below, so a
    // shrunken corner still shows its whole picture.
    const float py[4] = {0, top, rect_.size.height - bottom, rect_.size.height};
    // Corners shrink in proportion when the box is smaller than both of them.
    const float sx = left + right > size.width && left + right > 0 ? size.width / (left + right) : 1.0f;
    const float sy = top + bottom > size.height && top + bottom > 0 ? size.height / (top + bottom) : 1.0f;
    // With insets of 20 and 20 in a box 10 wide, sx is 10 / 40 = 0.25 and each corner becomes 5
    // wide. The two then meet exactly and leave no middle column.
    left *= sx, right *= sx, top *= sy, bottom *= sy;
    // Node-space edges (x from the left, y from the bottom).
    const float nx[4] = {0, left, size.width - right, size.width};
    const float ny[4] = {0, bottom, size.height - top, size.height};
    for (int row = 0; row < 3; ++row) {      // bottom to top in node space
        for (int col = 0; col < 3; ++col) {  // left to right
            const float x0 = nx[col], x1 = nx[col + 1], y0 = ny[row], y1 = ny[row + 1];
            // Drops slices without area, such as the middle column of a box no wider than its
            // corners, so the count can be below nine.
            if (x1 <= x0 || y1 <= y0) {
                continue;
            }
            // Node row 0 (bottom) is the picture's last pixel row band.
            const float vTop = (rect_.getMinY() + py[2 - row]) / th;
            // Texture rows count from the top and node rows from the bottom, hence the reversed
            // index. For a picture 30 high with top 10 and bottom 8, py is 0, 10, 22, 30: row 0
            // takes 22 to 30 and row 2 takes 0 to 10.
            const float vBottom = (rect_.getMinY() + py[3 - row]) / th;
            const float u0 = (rect_.getMinX() + px[col]) / tw, u1 = (rect_.getMinX() + px[col + 1]) / tw;
            quads_[quadCount_++] =
                Quad::make(Rect(x0, y0, x1 - x0, y1 - y0), Rect(u0, vTop, u1 - u0, vBottom - vTop), color);
        }
    }
}

void Scale9Sprite::draw(DrawContext& context, const AffineTransform& world, bool /*worldChanged*/) {
    RenderContext* rc = RenderContext::from(context);
    if (rc == nullptr) {
        return;
    }
    // Must come before the count is read, since a stale count could belong to the previous picture
    // or size.
    rebuild();
    if (quadCount_ == 0) {
        return;
    }
    // The node-space quads are left untouched, so they can be reused under another transform. The
    // result goes into a member array, which outlives this call along with the pointer in the
    // command.
    detail::transformQuads(quads_.data(), quadCount_, world, worldQuads_.data());
    QuadCommand command;
    command.globalZ = getGlobalZOrder();
    command.texture = texture_.get();
    command.program = state_ == State::Gray ? ProgramCache::getInstance()->getProgram(ProgramCache::kGray) : nullptr;
    command.blend = blend_;
    command.quads = worldQuads_.data();
    command.quadCount = quadCount_;
    rc->getRenderer().addQuads(command);
}

}  // namespace engine
