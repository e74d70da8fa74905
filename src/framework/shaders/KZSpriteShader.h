#pragma once

#include <string>

#include "engine/base/RefPtr.h"
#include "engine/render/GLProgram.h"
#include "engine/render/ProgramState.h"
#include "framework/shaders/KZSpriteBlendEquation.h"

namespace framework {

/// A sprite drawn through a fragment program of its own, shared by name through a process-wide cache (the engine's
/// program cache). Each sprite has its own program state, so its parameters are bound right before its own quad.
/// An optional mask texture is bound to the sampler "u_mask" when the program has one.
class KZSpriteShader : public KZSpriteBlendEquation {
public:
    /// The cached program of that name, or one built from the standard sprite vertex stage and `frag` and cached.
    /// A name is built once: later calls get the first program whatever source they pass, and a source that does
    /// not compile stays unbuilt (null) without being tried again.
    static engine::GLProgram* addShader(const std::string& name, const std::string& frag);
    /// The cached program of that name, or null.
    static engine::GLProgram* getShader(const std::string& name);

    virtual std::string getShaderFrag() const = 0;
    virtual std::string getShaderName() const = 0;
    /// Called by create() after a successful initialisation.
    virtual void onInit() {}
    /// Sets this sprite's parameters on its program state before each draw.
    virtual void onDrawBindParameters(engine::ProgramState& state);
    /// Looks up uniforms and sets defaults once the program is in place.
    virtual void onInitShaderEnded() {}

    using KZSprite::initWithTexture;
    bool initWithTexture(engine::Texture2D* texture, const engine::Rect& rect, bool rotated) override;

    /// Held (retained) until replaced or the sprite goes.
    void setMaskTexture(engine::Texture2D* texture) { mask_ = texture; }
    engine::Texture2D* getMaskTexture() const { return mask_.get(); }
    int getMaskLocation() const { return maskLocation_; }

    void draw(engine::DrawContext& context, const engine::AffineTransform& world, bool worldChanged) override;

protected:
    template <typename T>
    static T* createShaderSprite(engine::Texture2D* texture) {
        auto* sprite = new T();
        if (!sprite->initWithTexture(texture)) {
            delete sprite;
            return nullptr;
        }
        sprite->onInit();
        sprite->autorelease();
        return sprite;
    }

private:
    engine::RefPtr<engine::Texture2D> mask_;
    int maskLocation_ = -1;
};

/// Shows its texture as square blocks of `mosaic` texture pixels, each the average of its block (up to 64).
/// The vertex colour is ignored: tint and opacity do not change what it shows.
class KZSpriteShaderMosaic : public KZSpriteShader {
public:
    static constexpr float kDefaultMosaic = 12.0f;
    /// Null when the texture cannot be shown.
    static KZSpriteShaderMosaic* create(engine::Texture2D* texture) {
        return createShaderSprite<KZSpriteShaderMosaic>(texture);
    }
    static const char* fragmentSource();

    /// Sizes <= 0 are ignored.
    void setMosaic(float size) {
        if (size > 0.0f) {
            mosaic_ = size;
        }
    }
    float getMosaic() const { return mosaic_; }

    std::string getShaderFrag() const override { return fragmentSource(); }
    std::string getShaderName() const override { return "mosaic"; }
    void onInitShaderEnded() override { mosaic_ = kDefaultMosaic; }
    void onDrawBindParameters(engine::ProgramState& state) override;

private:
    float mosaic_ = kDefaultMosaic;
};

}  // namespace framework
