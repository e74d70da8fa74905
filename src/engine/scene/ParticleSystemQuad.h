#pragma once

#include <random>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"

namespace engine {

/// A small particle emitter drawn as textured quads (white squares without a texture). Particles live in the
/// emitter's own space (they move with it). Emission: `emissionRate` particles per second up to
/// `totalParticles` alive, for `duration` seconds (negative = forever). Each particle gets a life, a speed along
/// an angle (degrees, counter-clockwise from the x axis), gravity (points per second squared), and its colour and
/// size go linearly from the start to the end values over its life. Random spreads come from a seeded generator,
/// so a run is repeatable. The emitter advances in update(dt) (scheduled while it runs).
class ParticleSystemQuad : public Node {
public:
    static ParticleSystemQuad* createWithTotalParticles(int totalParticles);

    bool initWithTotalParticles(int totalParticles);

    void onEnter() override;
    void update(float dt) override;
    void draw(DrawContext& context, const AffineTransform& world, bool worldChanged) override;

    /// Restarts emission (keeps live particles); stopSystem ends emission, live particles finish their lives.
    void resetSystem();
    void stopSystem();
    bool isActive() const { return active_; }
    size_t getParticleCount() const { return particles_.size(); }
    /// Removes the emitter from its parent once it is done and the last particle died.
    void setAutoRemoveOnFinish(bool autoRemove) { autoRemove_ = autoRemove; }

    int getTotalParticles() const { return totalParticles_; }
    void setTotalParticles(int total);
    void setSeed(uint32_t seed) { random_.seed(seed); }

    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return texture_.get(); }
    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }

    // Emitter settings.
    void setEmissionRate(float perSecond) { emissionRate_ = perSecond; }
    float getEmissionRate() const { return emissionRate_; }
    void setDuration(float seconds) { duration_ = seconds; }
    float getDuration() const { return duration_; }
    void setLife(float seconds) { life_ = seconds; }
    void setLifeVar(float seconds) { lifeVar_ = seconds; }
    void setSpeed(float pointsPerSecond) { speed_ = pointsPerSecond; }
    void setSpeedVar(float pointsPerSecond) { speedVar_ = pointsPerSecond; }
    void setAngle(float degrees) { angle_ = degrees; }
    void setAngleVar(float degrees) { angleVar_ = degrees; }
    void setGravity(const Vec2& gravity) { gravity_ = gravity; }
    void setPosVar(const Vec2& spread) { posVar_ = spread; }
    void setStartColor(const Color4F& color) { startColor_ = color; }
    void setEndColor(const Color4F& color) { endColor_ = color; }
    /// Side of a particle in points.
    void setStartSize(float size) { startSize_ = size; }
    void setEndSize(float size) { endSize_ = size; }

private:
    struct Particle {
        Vec2 pos;
        Vec2 velocity;
        float age = 0.0f;
        float life = 0.0f;
    };
    float spread(float base, float var);
    void emit();

    int totalParticles_ = 0;
    std::vector<Particle> particles_;
    std::minstd_rand random_{1};
    bool active_ = true;
    bool autoRemove_ = false;
    float elapsed_ = 0.0f;
    float emitCounter_ = 0.0f;

    RefPtr<Texture2D> texture_;
    BlendFunc blend_ = BlendFunc::ALPHA_PREMULTIPLIED;
    float emissionRate_ = 10.0f;
    float duration_ = -1.0f;
    float life_ = 1.0f, lifeVar_ = 0.0f;
    float speed_ = 50.0f, speedVar_ = 0.0f;
    float angle_ = 90.0f, angleVar_ = 0.0f;
    Vec2 gravity_;
    Vec2 posVar_;
    Color4F startColor_ = Color4F::WHITE;
    Color4F endColor_{1, 1, 1, 0};
    float startSize_ = 8.0f, endSize_ = 8.0f;

    std::vector<Quad> quads_;
};

}  // namespace engine
