#pragma once

#include "engine/scene/Scale9Sprite.h"
#include "framework/nodes/KZSprite.h"

namespace framework {

/// A KZSprite that draws its image through an inner nine-slice sprite (in its protected node), so the image can
/// stretch, or be nine-sliced, to any content size. With keep content size on, the first size it gets sticks.
class KZSpriteImageView : public KZSprite {
public:
    static KZSpriteImageView* create();
    static KZSpriteImageView* create(const std::string& file, bool premultiplied = true);

    bool init() override;
    bool initWithFile(const std::string& file, bool premultiplied) override;
    bool initWithFile(const std::string& file, const engine::Rect& rect, bool premultiplied) override;
    virtual void loadTextureAfter(const std::string& file);

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9Enabled_; }
    void setCapInsets(const engine::Rect& insets);
    const engine::Rect& getCapInsets() const { return capInsets_; }
    void keepContentSize(bool keep) { keepContentSize_ = keep; }
    bool isKeepContentSize() const { return keepContentSize_; }
    const engine::Size& getKeptContentSize() const { return keptSize_; }
    void setContentSize(const engine::Size& size) override;
    void refreshScale9Sprite();
    void setBlendFunc(const engine::BlendFunc& blend);
    engine::Scale9Sprite* getInnerSprite() const { return inner_.get(); }

    void loadSpriteTexture(bool async) override;
    using KZSprite::loadSpriteTexture;
    void loadLazySpriteTexture() override;
    void setGrayEnabled(bool enabled, bool recursive = false) override;
    KZBase* clone(bool copyTouchSettings, bool clonePlainChildren) override;
    /// The view itself draws nothing: the inner sprite shows the image.
    void draw(engine::DrawContext& context, const engine::AffineTransform& world, bool worldChanged) override;

protected:
    /// A new inner sprite (the older one leaves the protected node).
    void rebuildInner();
    bool loadInner(const std::string& file, bool premultiplied);

    engine::RefPtr<engine::Scale9Sprite> inner_;
    bool scale9Enabled_ = false;
    engine::Rect capInsets_;
    bool keepContentSize_ = false;
    engine::Size keptSize_;
};

}  // namespace framework
