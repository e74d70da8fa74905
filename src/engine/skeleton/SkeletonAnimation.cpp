/*
 * Scene node that plays a skeleton's animations and draws the result. update() advances the
 * animation state, has it write the local pose into the skeleton and rebuilds the bone matrices,
 * which draw() then reads. draw() walks the slots in draw order and gathers neighbours with the
 * same texture and blend into one triangle command. vertices_, indices_ and world_ are scratch
 * buffers that carry nothing from one draw to the next.
 */
#include "engine/skeleton/SkeletonAnimation.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/scene/RenderContext.h"

namespace engine {

namespace {

constexpr uint32_t kGlOne = 1;
constexpr uint32_t kGlSrcAlpha = 0x0302;
constexpr uint32_t kGlOneMinusSrcAlpha = 0x0303;
constexpr uint32_t kGlOneMinusSrcColor = 0x0301;
constexpr uint32_t kGlDstColor = 0x0306;

// Additive depends on the texture's alpha form: premultiplied colour already carries its alpha and
// is added as it is, while straight colour still has to be scaled by source alpha.
BlendFunc blendFor(SlotBlend blend, bool premultiplied) {
    switch (blend) {
        case SlotBlend::Additive:
            return BlendFunc{premultiplied ? kGlOne : kGlSrcAlpha, kGlOne};
        case SlotBlend::Multiply:
            return BlendFunc{kGlDstColor, kGlOneMinusSrcAlpha};
        case SlotBlend::Screen:
            return BlendFunc{kGlOne, kGlOneMinusSrcColor};
        case SlotBlend::Normal:
            break;
    }
    return defaultBlendFunc(premultiplied);
}

// Clamps first, since casting an out-of-range float to uint8_t is undefined. Adding 0.5 rounds to
// nearest: 0.5 gives 128, 1 gives 255.
uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Two triangles sharing the 0-2 diagonal, for corners listed in order around the quad.
const uint16_t kQuadTriangles[6] = {0, 1, 2, 2, 3, 0};

}  // namespace

SkeletonAnimation* SkeletonAnimation::createWithData(std::shared_ptr<const SkeletonData> data) {
    auto* node = new SkeletonAnimation();
    // A node that fails here has not reached autorelease() yet, so it is deleted directly.
    if (!node->initWithData(std::move(data))) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool SkeletonAnimation::initWithData(std::shared_ptr<const SkeletonData> data) {
    if (!data || !Node::init()) {
        return false;
    }
    data_ = std::move(data);
    skeleton_ = std::make_unique<Skeleton>(data_);
    state_ = std::make_unique<AnimationState>();
    // The state has a single listener slot; assigning another function to it cuts
    // onAnimationStateEvent() off.
    state_->listener = [this](AnimationEventType type, TrackEntry* entry, const SkeletonEvent* event) {
        onAnimationStateEvent(type, entry, event);
    };
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

void SkeletonAnimation::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

TrackEntry* SkeletonAnimation::setAnimation(int track, const std::string& name, bool loop) {
    // The entry will hold a raw pointer to this animation, so data_ has to outlive its use. An
    // unknown name leaves the track as it was.
    const Animation* animation = data_->findAnimation(name);
    if (animation == nullptr) {
        logError("skeleton", "%s: no animation named %s", data_->name.c_str(), name.c_str());
        return nullptr;
    }
    return state_->setAnimation(track, animation, loop);
}

TrackEntry* SkeletonAnimation::addAnimation(int track, const std::string& name, bool loop, float delay) {
    const Animation* animation = data_->findAnimation(name);
    if (animation == nullptr) {
        logError("skeleton", "%s: no animation named %s", data_->name.c_str(), name.c_str());
        return nullptr;
    }
    return state_->addAnimation(track, animation, loop, delay);
}

void SkeletonAnimation::setMix(const std::string& from, const std::string& to, float duration) {
    state_->getData().setMix(from, to, duration);
}

// The order matters: apply() sets local bone values and updateWorldTransform() turns them into
// matrices; swapped, drawing would lag one pose behind. Bone values set by hand are lost here,
// since apply() starts from the setup pose.
void SkeletonAnimation::refreshPose() {
    state_->apply(*skeleton_);
    skeleton_->updateWorldTransform();
}

void SkeletonAnimation::update(float dt) {
    state_->update(dt * timeScale_);
    refreshPose();
}

void SkeletonAnimation::onAnimationStateEvent(AnimationEventType, TrackEntry*, const SkeletonEvent*) {}

// The inverted infinities let the first vertex set all four limits; with no attachment shown, minX
// stays above maxX and a default Rect is returned. Vertices (1, 2) and (4, 6) give origin (1, 2)
// and size 3 by 4, in skeleton space without the node's transform.
Rect SkeletonAnimation::getSkeletonBounds() const {
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    std::vector<float> world;
    for (const Slot& slot : skeleton_->getSlots()) {
        if (slot.attachment == nullptr) {
            continue;
        }
        skeleton_->computeWorldVertices(slot, *slot.attachment, world);
        for (size_t i = 0; i + 1 < world.size(); i += 2) {
            minX = std::min(minX, world[i]);
            maxX = std::max(maxX, world[i]);
            minY = std::min(minY, world[i + 1]);
            maxY = std::max(maxY, world[i + 1]);
        }
    }
    if (minX > maxX) {
        return Rect();
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

void SkeletonAnimation::draw(DrawContext& context, const AffineTransform& world, bool) {
    RenderContext* rc = RenderContext::from(context);
    if (rc == nullptr) {
        return;
    }
    const SkeletonAtlas* atlas = data_->atlas.get();
    if (atlas == nullptr) {
        return;
    }
    const Color3B nodeColor = getDisplayedColor();
    const float nodeAlpha = static_cast<float>(getDisplayedOpacity()) / 255.0f;
    const SkeletonColor& tint = skeleton_->color;

    Texture2D* runTexture = nullptr;
    BlendFunc runBlend;
    // The command points into vertices_ and indices_, which are cleared and refilled afterwards,
    // so its pointers hold good only until addTriangles() returns.
    auto flushRun = [&]() {
        if (!indices_.empty()) {
            TrianglesCommand command;
            command.globalZ = getGlobalZOrder();
            command.texture = runTexture;
            command.blend = runBlend;
            command.vertices = vertices_.data();
            command.vertexCount = vertices_.size();
            command.indices = indices_.data();
            command.indexCount = indices_.size();
            rc->getRenderer().addTriangles(command);
        }
        vertices_.clear();
        indices_.clear();
    };

    const std::vector<Slot>& slots = skeleton_->getSlots();
    for (int slotIndex : skeleton_->getDrawOrder()) {
        const Slot& slot = slots[static_cast<size_t>(slotIndex)];
        const Attachment* att = slot.attachment;
        if (att == nullptr || att->region == nullptr) {
            continue;
        }
        const float alpha = tint.a * slot.color.a * att->color.a * nodeAlpha;
        if (alpha <= 0.0f) {
            continue;
        }
        // An attachment's own atlas takes precedence, and page is an index into whichever atlas
        // was chosen.
        const SkeletonAtlas* pageAtlas = att->atlas != nullptr ? att->atlas : atlas;
        if (att->page < 0 || static_cast<size_t>(att->page) >= pageAtlas->getPages().size()) {
            continue;
        }
        const AtlasPage& page = pageAtlas->getPages()[static_cast<size_t>(att->page)];
        Texture2D* texture = page.texture.get();
        if (texture == nullptr) {
            continue;
        }
        const bool premultiplied = texture->hasPremultipliedAlpha();
        const BlendFunc blend = blendFor(slot.data->blend, premultiplied);
        const bool mesh = att->type == AttachmentType::Mesh;
        const size_t count = mesh ? static_cast<size_t>(att->vertexCount) : 4;
        // Counting the slot's vertices beforehand keeps them together in one command. runTexture
        // starts null, so the first drawn slot passes through here with nothing to flush.
        if (texture != runTexture || blend != runBlend || vertices_.size() + count > Renderer::kMaxTriangleVertices) {
            flushRun();
            runTexture = texture;
            runBlend = blend;
        }
        skeleton_->computeWorldVertices(slot, *att, world_);
        const float r = tint.r * slot.color.r * att->color.r * static_cast<float>(nodeColor.r) / 255.0f;
        const float g = tint.g * slot.color.g * att->color.g * static_cast<float>(nodeColor.g) / 255.0f;
        const float b = tint.b * slot.color.b * att->color.b * static_cast<float>(nodeColor.b) / 255.0f;
        // Premultiplied textures need the tint scaled by alpha too: r = 1 with alpha 0.5 gives a
        // red of 128, against 255 for straight alpha.
        Color4B color = premultiplied ? Color4B(toByte(r * alpha), toByte(g * alpha), toByte(b * alpha), toByte(alpha))
                                      : Color4B(toByte(r), toByte(g), toByte(b), toByte(alpha));
        // Slot indices count from 0 and are shifted past the vertices already in the run: after
        // one quad, base is 4 and a second quad uses 4, 5, 6, 6, 7, 4.
        const auto base = static_cast<uint16_t>(vertices_.size());
        const float* uvs = mesh ? att->meshUVs.data() : att->uvs;
        for (size_t i = 0; i < count; ++i) {
            Vertex v;
            const Vec2 p = world.apply(Vec2(world_[i * 2], world_[i * 2 + 1]));
            v.x = p.x;
            v.y = p.y;
            v.color = color;
            v.u = uvs[i * 2];
            v.v = uvs[i * 2 + 1];
            vertices_.push_back(v);
        }
        if (mesh) {
            for (unsigned short index : att->triangles) {
                indices_.push_back(static_cast<uint16_t>(base + index));
            }
        } else {
            for (uint16_t index : kQuadTriangles) {
                indices_.push_back(static_cast<uint16_t>(base + index));
            }
        }
    }
    // The last run has no later slot to end it.
    flushRun();
}

}  // namespace engine
