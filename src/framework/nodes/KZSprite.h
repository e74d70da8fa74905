#pragma once

#include <string>

#include "engine/base/RefPtr.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "framework/nodes/detail/KZNode.h"

namespace framework {

/// An engine sprite with the touch model. It remembers the file it shows, can be made without loading (showing
/// the placeholder kPlaceholder) and loaded later at once or in the background, and swaps to suffixed variants of
/// its file for the selected and disabled looks. A file that cannot be loaded shows the placeholder and writes a
/// log line naming it. Colour and opacity cascade.
class KZSprite : public detail::KZNode<engine::Sprite> {
public:
    /// The image shown by a sprite whose own image is not loaded (or cannot be).
    static constexpr const char* kPlaceholder = "base/none.png";

    static KZSprite* create();
    static KZSprite* create(const std::string& file, bool premultiplied = true);
    static KZSprite* spriteWithFile(const std::string& file) { return create(file, true); }
    /// Shows the placeholder; the file is loaded by loadSpriteTexture().
    static KZSprite* spriteWithoutLoad(const std::string& file);
    /// Null for a null frame.
    static KZSprite* createWithSpriteFrame(engine::SpriteFrame* frame);
    static KZSprite* createWithSpriteFrameName(const std::string& name);
    /// An empty sprite marked frame based.
    static KZSprite* createWithSpriteFrame();
    static KZSprite* createWithTexture(engine::Texture2D* texture, const std::string& name = "");

    bool init() override;

    const std::string& getSpriteFileName() const { return fileName_; }
    void setSpriteFileName(const std::string& name) { fileName_ = name; }
    bool isSpriteLoaded() const { return loaded_; }
    bool isFrameBased() const { return frameBased_; }

    virtual void asyncLoadCallback(engine::Texture2D* texture, bool releaseSelf);
    virtual void asyncLoadFailCallback();
    virtual void loadLazySpriteTexture();
    using engine::Sprite::initWithFile;
    virtual bool initWithFile(const std::string& file, bool premultiplied);
    virtual bool initWithFile(const std::string& file, const engine::Rect& rect, bool premultiplied);
    virtual bool initWithSpriteFrameName(const std::string& name);
    bool initWithSpriteFrame(engine::SpriteFrame* frame) override;
    void loadSpriteTexture(bool async) override;
    virtual void loadSpriteTexture(const std::string& file, bool async, bool premultiplied);
    void loadSpriteTextureAddSuffix(const char* suffix, const char* extra, bool async) override;
    void loadSpriteTextureRemoveSuffix(const char* suffix, bool async) override;
    void unloadSpriteTexture() override;
    engine::Size getContentScaleSize() override;
    engine::Rect getContentRectInWorld() override;
    engine::Rect getContentRectInNode() override;
    void setEnabled(bool enabled, bool recursive = false) override;
    KZBase* clone(bool copyTouchSettings, bool clonePlainChildren) override;

protected:
    /// The texture for the file: from the texture cache, or decoded without premultiplied alpha; null (with a log
    /// line) when it cannot be loaded.
    static engine::Texture2D* textureFor(const std::string& file, bool premultiplied);
    /// Shows the texture keeping anchor point, colour, opacity and flips.
    void showTexture(engine::Texture2D* texture);
    /// Runs the change of picture keeping anchor point, colour, opacity and flips.
    void keepingLook(const std::function<void()>& change);
    void setLoaded(bool loaded) { loaded_ = loaded; }

    std::string fileName_;
    bool loaded_ = true;
    bool frameBased_ = false;
};

}  // namespace framework
