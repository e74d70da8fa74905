/*
 * Shows an image file or a sprite frame that can be loaded late, unloaded and swapped by name.
 * fileName_ names the wanted picture, frameBased_ chooses between the frame cache and an image
 * file, and loaded_ tells whether the picture has been requested. An unloaded sprite shows a
 * placeholder until loadSpriteTexture replaces it, at once or in a callback from the texture
 * cache. The suffix methods work out another name and send it down the same path, and setEnabled
 * uses them to switch to a disabled look and back.
 */
#include "framework/nodes/KZSprite.h"

#include <vector>

#include "engine/base/Log.h"
#include "engine/platform/Image.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/SpriteFrameCache.h"
#include "framework/nodes/detail/FileSuffix.h"

namespace framework {

using engine::Node;
using engine::Rect;
using engine::Texture2D;

namespace {

// Shared by the factories: the given step does the initialising, and a sprite that fails it is
// deleted. A good one is returned autoreleased, so a caller must retain it or add it to a parent
// to keep it.
template <typename Init>
KZSprite* make(Init init) {
    auto* sprite = new KZSprite();
    if (!init(sprite)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

}  // namespace

KZSprite* KZSprite::create() {
    return make([](KZSprite* s) { return s->init(); });
}

KZSprite* KZSprite::create(const std::string& file, bool premultiplied) {
    return make([&](KZSprite* s) { return s->initWithFile(file, premultiplied); });
}

// Remembers the file name without opening the file. loadLazySpriteTexture leaves loaded_ false, so
// the next loadSpriteTexture does the real work.
KZSprite* KZSprite::spriteWithoutLoad(const std::string& file) {
    return make([&](KZSprite* s) {
        if (!s->init()) {
            return false;
        }
        s->loadLazySpriteTexture();
        s->fileName_ = file;
        return true;
    });
}

KZSprite* KZSprite::createWithSpriteFrame(engine::SpriteFrame* frame) {
    if (frame == nullptr) {
        return nullptr;
    }
    return make([&](KZSprite* s) { return s->initWithSpriteFrame(frame); });
}

KZSprite* KZSprite::createWithSpriteFrameName(const std::string& name) {
    return make([&](KZSprite* s) { return s->initWithSpriteFrameName(name); });
}

KZSprite* KZSprite::createWithSpriteFrame() {
    return make([](KZSprite* s) {
        // A name given later is then looked up as a sprite frame.
        s->frameBased_ = true;
        return s->init();
    });
}

KZSprite* KZSprite::createWithTexture(Texture2D* texture, const std::string& name) {
    return make([&](KZSprite* s) {
        if (!s->initWithTexture(texture)) {
            return false;
        }
        // The name loads nothing here; it is what the suffix methods and a reload after unloading
        // start from.
        if (!name.empty()) {
            s->fileName_ = name;
        }
        return true;
    });
}

bool KZSprite::init() {
    if (!Sprite::init()) {
        return false;
    }
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// Only premultiplied images go through the shared cache. Others are decoded anew on each call and
// stay out of it, so the cache does not hand them to users of the premultiplied image. Gives null
// for an empty name or a failed load.
Texture2D* KZSprite::textureFor(const std::string& file, bool premultiplied) {
    if (file.empty()) {
        return nullptr;
    }
    if (premultiplied) {
        return engine::TextureCache::getInstance()->addImage(file);
    }
    engine::Image image;
    if (!image.initWithImageFile(file)) {
        engine::logError("KZSprite", "%s: cannot load \"%s\" (%s)", "textureFor", file.c_str(),
                         image.lastError().c_str());
        return nullptr;
    }
    Texture2D::Options options;
    options.premultiply = false;
    return Texture2D::createWithImage(image, options);
}

bool KZSprite::initWithFile(const std::string& file, bool premultiplied) {
    return initWithFile(file, Rect::ZERO, premultiplied);
}

bool KZSprite::initWithFile(const std::string& file, const Rect& rect, bool premultiplied) {
    // Also holds when the placeholder ends up on screen: a plain loadSpriteTexture then does not
    // try the file again. The name is kept, so unloading and loading again does.
    loaded_ = true;
    fileName_ = file;
    if (!init()) {
        return false;
    }
    Texture2D* texture = textureFor(file, premultiplied);
    if (texture == nullptr) {
        engine::logError("KZSprite", "%s: no image \"%s\"; showing %s", "initWithFile", file.c_str(), kPlaceholder);
        return initWithTexture(engine::TextureCache::getInstance()->addImage(kPlaceholder));
    }
    // A zero rectangle stands for the whole image.
    return rect.size.width == 0.0f && rect.size.height == 0.0f ? initWithTexture(texture)
                                                               : initWithTexture(texture, rect);
}

bool KZSprite::initWithSpriteFrameName(const std::string& name) {
    fileName_ = name;
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (frame == nullptr) {
        engine::logError("KZSprite", "%s: no sprite frame \"%s\"; showing %s", "initWithSpriteFrameName", name.c_str(),
                         kPlaceholder);
        // Set here because initWithSpriteFrame, which otherwise does it, is not reached; later
        // loads still search the frame cache.
        frameBased_ = true;
        return init() && initWithTexture(engine::TextureCache::getInstance()->addImage(kPlaceholder));
    }
    return initWithSpriteFrame(frame);
}

bool KZSprite::initWithSpriteFrame(engine::SpriteFrame* frame) {
    if (!init()) {
        return false;
    }
    loaded_ = true;
    frameBased_ = true;
    return Sprite::initWithSpriteFrame(frame);
}

// Runs a change and then puts back the anchor, colour, opacity and flips, so that a new texture or
// frame does not alter how the sprite was set up.
void KZSprite::keepingLook(const std::function<void()>& change) {
    const engine::Vec2 anchor = getAnchorPoint();
    const engine::Color3B color = getColor();
    const uint8_t opacity = getOpacity();
    const bool fx = isFlippedX(), fy = isFlippedY();
    change();
    setAnchorPoint(anchor);
    setColor(color);
    setOpacity(opacity);
    setFlippedX(fx);
    setFlippedY(fy);
}

void KZSprite::showTexture(Texture2D* texture) {
    keepingLook([&] { Sprite::initWithTexture(texture); });
}

void KZSprite::loadLazySpriteTexture() {
    const engine::Vec2 anchor = getAnchorPoint();
    Texture2D* placeholder = engine::TextureCache::getInstance()->addImage(kPlaceholder);
    setTexture(placeholder);
    // The rectangle of the former picture need not fit the placeholder, so the whole placeholder
    // is selected.
    if (placeholder != nullptr) {
        setTextureRect(Rect(0, 0, placeholder->getContentSize().width, placeholder->getContentSize().height));
    }
    setAnchorPoint(anchor);
    // fileName_ and frameBased_ stay as they are, which is what lets the real picture come back.
    loaded_ = false;
}

void KZSprite::loadSpriteTexture(bool async) {
    if (loaded_) {
        return;
    }
    // Set before the result is known, so a second call during an async load returns above instead
    // of starting another. A failed load is likewise not repeated until the sprite is unloaded or
    // given a name again.
    loaded_ = true;
    if (frameBased_) {
        engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(fileName_);
        if (frame == nullptr) {
            engine::logError("KZSprite", "%s: no sprite frame \"%s\"", "loadSpriteTexture", fileName_.c_str());
            return;
        }
        keepingLook([&] { setSpriteFrame(frame); });
        return;
    }
    if (async) {
        // The callback captures a bare pointer, so this reference keeps the sprite alive if its
        // parent lets go first. Exactly one of the two callbacks gives it back.
        retain();  // kept until the cache answers
        engine::TextureCache::getInstance()->addImageAsync(fileName_, [this](Texture2D* texture) {
            if (texture != nullptr) {
                asyncLoadCallback(texture, true);
            } else {
                engine::logError("KZSprite", "%s: no image \"%s\"; showing %s", "loadSpriteTexture", fileName_.c_str(),
                                 kPlaceholder);
                asyncLoadFailCallback();
            }
        });
        return;
    }
    Texture2D* texture = engine::TextureCache::getInstance()->addImage(fileName_);
    if (texture == nullptr) {
        engine::logError("KZSprite", "%s: no image \"%s\"; showing %s", "loadSpriteTexture", fileName_.c_str(),
                         kPlaceholder);
    }
    asyncLoadCallback(texture, false);
}

// A null texture leaves the current picture in place. Only the async path passes true for
// releaseSelf; the synchronous ones took no reference and would release one too many.
void KZSprite::asyncLoadCallback(Texture2D* texture, bool releaseSelf) {
    if (texture != nullptr) {
        showTexture(texture);
    }
    // Comes last, since it may destroy the sprite.
    if (releaseSelf) {
        release();
    }
}

void KZSprite::asyncLoadFailCallback() {
    release();
}

void KZSprite::loadSpriteTexture(const std::string& file, bool async, bool premultiplied) {
    fileName_ = file;
    // Without this the one-argument form would return at once for a sprite that already has a
    // picture.
    loaded_ = false;
    if (!async && !premultiplied) {
        loaded_ = true;
        Texture2D* texture = textureFor(file, false);
        if (texture == nullptr) {
            engine::logError("KZSprite", "%s: no image \"%s\"; showing %s", "loadSpriteTexture", file.c_str(),
                             kPlaceholder);
        }
        asyncLoadCallback(texture, false);
        return;
    }
    loadSpriteTexture(async);
}

// A suffix starting with '|' is not appended: extra is then the full name of the replacement.
// Otherwise addFileSuffix builds the name, and a name that comes out unchanged loads nothing.
void KZSprite::loadSpriteTextureAddSuffix(const char* suffix, const char* extra, bool async) {
    const std::string s = suffix != nullptr ? suffix : "";
    if (!s.empty() && s[0] == '|') {
        loadSpriteTexture(extra != nullptr ? extra : "", async, true);
        return;
    }
    if (fileName_.empty()) {
        return;
    }
    const std::string name = detail::addFileSuffix(fileName_, s, extra != nullptr ? extra : "");
    if (name != fileName_) {
        loadSpriteTexture(name, async, true);
    }
}

void KZSprite::loadSpriteTextureRemoveSuffix(const char* suffix, bool async) {
    const std::string s = suffix != nullptr ? suffix : "";
    if (!s.empty() && s[0] == '|') {
        // A picture swapped in by full name has no suffix to strip, so the normal name is asked
        // for instead.
        loadSpriteTexture(getNormalFileName(), async, true);
        return;
    }
    const std::string name = detail::removeFileSuffix(fileName_, s);
    if (name != fileName_) {
        loadSpriteTexture(name, async, true);
    }
}

void KZSprite::unloadSpriteTexture() {
    if (loaded_) {
        loadLazySpriteTexture();
    }
}

engine::Rect KZSprite::getContentRectInNode() {
    return Rect(0, 0, getContentSize().width, getContentSize().height);
}

engine::Rect KZSprite::getContentRectInWorld() {
    return getNodeToWorldTransform().apply(getContentRectInNode());
}

// Counts only the sprite's own scale, not that of its ancestors: 100 by 50 at scale 2 gives 200 by
// 100. KZLayer measures in world space instead.
engine::Size KZSprite::getContentScaleSize() {
    return engine::Size(getContentSize().width * getScaleX(), getContentSize().height * getScaleY());
}

void KZSprite::setEnabled(bool enabled, bool recursive) {
    KZBase::setEnabled(enabled, recursive);
    // Without a disabled suffix the picture stays the same and only the base class acts. Otherwise
    // the swap is synchronous, so the new picture is in place when the call returns.
    if (getDisabledSpriteSuffix().empty()) {
        return;
    }
    if (enabled) {
        loadSpriteTextureRemoveSuffix(getDisabledSpriteSuffix().c_str(), false);
    } else {
        loadSpriteTextureAddSuffix(getDisabledSpriteSuffix().c_str(), getDisabledSpriteFileName().c_str(), false);
    }
}

KZBase* KZSprite::clone(bool copyTouchSettings, bool clonePlainChildren) {
    KZSprite* c = KZSprite::create();
    if (c == nullptr) {
        return nullptr;
    }
    if (getTexture() != nullptr) {
        // Shares the texture instead of loading it, so the clone shows what this sprite shows now,
        // placeholder included. The rectangle and its rotation are needed when the picture is only
        // part of the texture.
        c->Sprite::initWithTexture(getTexture(), getTextureRect(), isTextureRectRotated());
    }
    // These three belong together: with them the clone of an unloaded sprite can later load the
    // right picture by itself.
    c->fileName_ = fileName_;
    c->frameBased_ = frameBased_;
    c->loaded_ = loaded_;
    copyProperties(this, c, copyTouchSettings);
    c->setOpacity(getOpacity());
    c->setColor(getColor());
    c->setBlendFunc(getBlendFunc());
    c->setFlippedX(isFlippedX());
    c->setFlippedY(isFlippedY());
    // Copied into the clone's own protected node, so these nodes stay apart from the ordinary
    // children cloned below.
    if (protected_) {
        cloneSubNodes(protected_.get(), c->getProtectedNode(), copyTouchSettings, clonePlainChildren);
    }
    cloneSubNodes(this, c, copyTouchSettings, clonePlainChildren);
    return c;
}

}  // namespace framework
