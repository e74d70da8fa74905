/*
 * Emits, ages and draws short-lived particles as quads. Entering the stage schedules update(),
 * which spawns particles at the emission rate, moves the pool and drops those past their life.
 * draw() then turns the survivors into one quad command. Both work on particles_, whose size the
 * emission loop keeps within totalParticles_.
 */
#include "engine/scene/ParticleSystemQuad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/scene/RenderContext.h"
#include "engine/scene/detail/DrawUtil.h"

namespace engine {

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int totalParticles) {
    auto* system = new ParticleSystemQuad();
    if (!system->initWithTotalParticles(totalParticles)) {
        delete system;
        return nullptr;
    }
    system->autorelease();
    return system;
}

bool ParticleSystemQuad::initWithTotalParticles(int totalParticles) {
    if (!ENGINE_CHECK(totalParticles > 0, "a particle system needs room for at least one particle")) {
        return false;
    }
    setTotalParticles(totalParticles);
    return true;
}

// Shrinking drops the newest particles, since emit() appends and expiry keeps the order. Reserving
// up front spares emit() reallocations.
void ParticleSystemQuad::setTotalParticles(int total) {
    totalParticles_ = std::max(total, 0);
    if (particles_.size() > static_cast<size_t>(totalParticles_)) {
        particles_.resize(static_cast<size_t>(totalParticles_));
    }
    particles_.reserve(static_cast<size_t>(totalParticles_));
}

// Overwrites the blend function, so a custom setBlendFunc() has to come after this call.
void ParticleSystemQuad::setTexture(Texture2D* texture) {
    texture_ = texture;
    blend_ = detail::blendFor(texture == nullptr || texture->hasPremultipliedAlpha());
}

void ParticleSystemQuad::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystemQuad::resetSystem() {
    active_ = true;
    elapsed_ = 0.0f;
    emitCounter_ = 0.0f;
}

void ParticleSystemQuad::stopSystem() {
    active_ = false;
    elapsed_ = duration_;
    emitCounter_ = 0.0f;
}

// Gives base ± var: base 1 with var 0.25 lands between 0.75 and 1.25. Every call advances random_,
// so adding or reordering calls in emit() changes what a given seed produces.
float ParticleSystemQuad::spread(float base, float var) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    return base + var * unit(random_);
}

void ParticleSystemQuad::emit() {
    Particle p;
    // A spread wider than the base could go negative; a life of 0 expires in the same update that
    // emits it.
    p.life = std::max(spread(life_, lifeVar_), 0.0f);
    p.pos = Vec2(spread(0.0f, posVar_.x), spread(0.0f, posVar_.y));
    const float radians = spread(angle_, angleVar_) * std::numbers::pi_v<float> / 180.0f;
    const float speed = spread(speed_, speedVar_);
    p.velocity = Vec2(std::cos(radians) * speed, std::sin(radians) * speed);
    particles_.push_back(p);
}

void ParticleSystemQuad::update(float dt) {
    // Written as a negation so that NaN is turned away along with zero and negative steps.
    if (!(dt > 0.0f)) {
        return;
    }
    if (active_ && emissionRate_ > 0.0f) {
        emitCounter_ += dt;
        const float interval = 1.0f / emissionRate_;
        // The remainder carries over to the next frame: at 10 per second, a dt of 0.25 emits two
        // particles and keeps 0.05.
        while (emitCounter_ >= interval && particles_.size() < static_cast<size_t>(totalParticles_)) {
            emit();
            emitCounter_ -= interval;
        }
        // A full pool does not save up emissions for later.
        if (particles_.size() >= static_cast<size_t>(totalParticles_)) {
            emitCounter_ = std::min(emitCounter_, interval);
        }
        elapsed_ += dt;
        if (duration_ >= 0.0f && elapsed_ >= duration_) {
            stopSystem();
        }
    }
    for (Particle& p : particles_) {
        p.age += dt;
        // Velocity changes before position: at speed 50 with gravity -100 and dt 0.1, it drops to
        // 40 and the particle moves 4 points.
        p.velocity += gravity_ * dt;
        p.pos += p.velocity * dt;
    }
    particles_.erase(
        std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.life; }),
        particles_.end());
    // Kept last because removal gives up the parent's hold on this node.
    if (!active_ && particles_.empty() && autoRemove_ && getParent() != nullptr) {
        unscheduleUpdate();
        removeFromParent();
    }
}

void ParticleSystemQuad::draw(DrawContext& context, const AffineTransform& world, bool /*worldChanged*/) {
    RenderContext* rc = RenderContext::from(context);
    if (rc == nullptr || particles_.empty()) {
        return;
    }
    // The same test as in setTexture(), so vertex colours match the blend chosen there.
    const bool premultiplied = texture_ == nullptr || texture_->hasPremultipliedAlpha();
    const float opacity = getDisplayedOpacity() / 255.0f;
    quads_.clear();
    for (const Particle& p : particles_) {
        // Age 0.5 of life 2 gives t = 0.25, so a size going from 8 to 0 is 6 here.
        const float t = p.life > 0.0f ? std::clamp(p.age / p.life, 0.0f, 1.0f) : 1.0f;
        const Color4F c(startColor_.r + (endColor_.r - startColor_.r) * t,
                        startColor_.g + (endColor_.g - startColor_.g) * t,
                        startColor_.b + (endColor_.b - startColor_.b) * t,
                        (startColor_.a + (endColor_.a - startColor_.a) * t) * opacity);
        const Color4B color = detail::vertexColor(Color3B(c), Color4B(c).a, premultiplied);
        const float half = (startSize_ + (endSize_ - startSize_) * t) * 0.5f;
        quads_.push_back(Quad::make(Rect(p.pos.x - half, p.pos.y - half, half * 2, half * 2), Rect(0, 0, 1, 1), color)
                             .transformed(world));
    }
    QuadCommand command;
    command.globalZ = getGlobalZOrder();
    command.texture = texture_.get();
    command.blend = blend_;
    // Points into the member quads_, which stays filled after draw() returns, until the next
    // draw() rebuilds it.
    command.quads = quads_.data();
    command.quadCount = quads_.size();
    rc->getRenderer().addQuads(command);
}

}  // namespace engine
