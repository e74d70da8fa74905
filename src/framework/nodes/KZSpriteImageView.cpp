/*
 * Shows an image through an inner nine-slice sprite held in the view's protected node, so the
 * picture can stretch to the view's size while the view itself paints nothing. init() must come
 * first, because it builds the inner sprite that setters such as setCapInsets() write to. Loading
 * goes from loadInner(), which sets the texture, to loadTextureAfter(), which settles the size,
 * and refreshScale9Sprite() then fits the inner sprite to it. Flags and insets are also kept in
 * the view, so a rebuilt inner sprite gets them back.
 */
#include "framework/nodes/KZSpriteImageView.h"

#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"

namespace framework {

using engine::Rect;
using engine::Size;

KZSpriteImageView* KZSpriteImageView::create() {
    auto* view = new KZSpriteImageView();
    if (!view->init()) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

KZSpriteImageView* KZSpriteImageView::create(const std::string& file, bool premultiplied) {
    auto* view = new KZSpriteImageView();
    if (!view->initWithFile(file, premultiplied)) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool KZSpriteImageView::init() {
    if (!KZSprite::init()) {
        return false;
    }
    rebuildInner();
    return true;
}

void KZSpriteImageView::rebuildInner() {
    if (inner_) {
        inner_->removeFromParent();
    }
    inner_ = engine::Scale9Sprite::create();
    inner_->setAnchorPoint(engine::Vec2(0, 0));
    inner_->setCascadeColorEnabled(true);
    inner_->setCascadeOpacityEnabled(true);
    inner_->setScale9Enabled(scale9Enabled_);
    inner_->setCapInsets(capInsets_);
    if (isGrayEnabled()) {
        inner_->setState(engine::Scale9Sprite::State::Gray);
    }
    getProtectedNode()->addChild(inner_.get());
}

// The result is true even when the placeholder stands in, so a missing file does not make
// initWithFile() fail. If the placeholder has no texture either, the rect is zero.
bool KZSpriteImageView::loadInner(const std::string& file, bool premultiplied) {
    engine::Texture2D* texture = textureFor(file, premultiplied);
    if (texture == nullptr) {
        engine::logError("KZSprite", "%s: no image \"%s\"; showing %s", "KZSpriteImageView", file.c_str(),
                         kPlaceholder);
        texture = engine::TextureCache::getInstance()->addImage(kPlaceholder);
    }
    const Rect whole =
        texture != nullptr ? Rect(0, 0, texture->getContentSize().width, texture->getContentSize().height) : Rect::ZERO;
    inner_->initWithTexture(texture, whole, capInsets_);
    inner_->setAnchorPoint(engine::Vec2(0, 0));
    inner_->setScale9Enabled(scale9Enabled_);
    return true;
}

bool KZSpriteImageView::initWithFile(const std::string& file, bool premultiplied) {
    if (!init()) {
        return false;
    }
    loadInner(file, premultiplied);
    loadTextureAfter(file);
    return true;
}

bool KZSpriteImageView::initWithFile(const std::string& file, const Rect& /*rect*/, bool premultiplied) {
    return initWithFile(file, premultiplied);
}

void KZSpriteImageView::loadTextureAfter(const std::string& file) {
    setLoaded(true);
    fileName_ = file;
    if (!keepContentSize_ || keptSize_.width == 0.0f || keptSize_.height == 0.0f) {
        // The base setter is called directly so that the image's own size is not stored in
        // keptSize_; a size set later by a caller can still be the one that sticks.
        Node::setContentSize(inner_->getOriginalSize());
        refreshScale9Sprite();
    } else {
        setContentSize(keptSize_);
    }
    inner_->setColor(engine::Color3B::WHITE);
    inner_->setOpacity(255);
}

void KZSpriteImageView::setContentSize(const Size& size) {
    // With keeping on and nothing kept yet, 200 x 100 is stored and applied; a later 50 x 50 only
    // refits the inner sprite. A kept size with a zero side counts as not set.
    if (!keepContentSize_ || keptSize_.width == 0.0f || keptSize_.height == 0.0f) {
        keptSize_ = size;
        Node::setContentSize(size);
    }
    refreshScale9Sprite();
}

void KZSpriteImageView::refreshScale9Sprite() {
    if (!inner_) {
        return;
    }
    if (scale9Enabled_) {
        inner_->setScale(1.0f);
        inner_->setContentSize(getContentSize());
        return;
    }
    // Without nine-slicing the inner sprite keeps the image's size and is scaled: a 100 x 50 image
    // in a 200 x 25 view gets scales 2 and 0.5. The test below avoids dividing by zero.
    const Size image = inner_->getOriginalSize();
    inner_->setContentSize(image);
    if (image.width != 0.0f && image.height != 0.0f) {
        inner_->setScale(getContentSize().width / image.width, getContentSize().height / image.height);
    }
}

void KZSpriteImageView::setScale9Enabled(bool enabled) {
    scale9Enabled_ = enabled;
    inner_->setScale9Enabled(enabled);
    refreshScale9Sprite();
}

void KZSpriteImageView::setCapInsets(const Rect& insets) {
    capInsets_ = insets;
    inner_->setCapInsets(insets);
}

void KZSpriteImageView::setBlendFunc(const engine::BlendFunc& blend) {
    inner_->setBlendFunc(blend);
}

void KZSpriteImageView::loadSpriteTexture(bool /*async*/) {
    if (isSpriteLoaded()) {
        return;
    }
    rebuildInner();
    loadInner(fileName_, true);
    loadTextureAfter(fileName_);
}

void KZSpriteImageView::loadLazySpriteTexture() {
    if (!inner_) {
        return;
    }
    loadInner(kPlaceholder, true);
    // fileName_ and keptSize_ stay as they are, and the cleared loaded flag lets
    // loadSpriteTexture() bring the real image in later.
    Node::setContentSize(inner_->getOriginalSize());
    refreshScale9Sprite();
    setLoaded(false);
}

void KZSpriteImageView::setGrayEnabled(bool enabled, bool recursive) {
    inner_->setState(enabled ? engine::Scale9Sprite::State::Gray : engine::Scale9Sprite::State::Normal);
    KZBase::setGrayEnabled(enabled, recursive);
}

KZBase* KZSpriteImageView::clone(bool copyTouchSettings, bool clonePlainChildren) {
    KZSpriteImageView* c = KZSpriteImageView::create();
    if (c == nullptr) {
        return nullptr;
    }
    // Set before initWithFile(), whose init() builds a new inner sprite from these fields.
    c->capInsets_ = capInsets_;
    c->scale9Enabled_ = scale9Enabled_;
    c->keepContentSize_ = keepContentSize_;
    if (fileName_.empty()) {
        c->keptSize_ = keptSize_;
    } else if (isSpriteLoaded()) {
        c->initWithFile(fileName_, true);
        c->setContentSize(keptSize_);
    } else {
        c->fileName_ = fileName_;
        c->keptSize_ = keptSize_;
        c->setLoaded(false);
    }
    copyProperties(this, c, copyTouchSettings);
    c->setOpacity(getOpacity());
    c->setColor(getColor());
    c->inner_->setBlendFunc(inner_->getBlendFunc());
    // Without initWithFile() the inner sprite dates from create(), before the fields were copied,
    // so these setters pass the values on to it.
    c->setCapInsets(capInsets_);
    c->setScale9Enabled(scale9Enabled_);
    cloneSubNodes(this, c, copyTouchSettings, clonePlainChildren);
    return c;
}

void KZSpriteImageView::draw(engine::DrawContext&, const engine::AffineTransform&, bool) {}

}  // namespace framework
