/*
 * Holds the arithmetic and the lookups on skeleton data: easing between animation keys, placing an
 * attachment's picture, and finding parts by name. The finders are linear searches that answer the
 * first match, as an index for bones and slots (-1 when there is none) and as a pointer for the
 * rest (null when there is none). Attachment::updateFromRegion() turns a placement and an atlas
 * region into stored corners and texture coordinates, so it has to run again after either changes.
 */
#include "engine/skeleton/SkeletonData.h"

#include <cmath>

namespace engine {

namespace {

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

}  // namespace

// A stepped curve answers 0 throughout, which holds the first key's value until the next key takes
// over. The other kinds clamp t to 0..1.
float Curve::apply(float t) const {
    if (kind == Kind::Stepped) {
        return 0.0f;
    }
    if (kind == Kind::Linear || t <= 0.0f || t >= 1.0f) {
        return t <= 0.0f ? 0.0f : (t >= 1.0f ? 1.0f : t);
    }
    // Cubic Bezier from (0,0) to (1,1) with control points (cx1,cy1) and (cx2,cy2): find the parameter whose x is t
    // (x is monotonic when the control x values lie in 0..1, which the reader ensures), then take its y.
    auto bez = [](float p1, float p2, float s) {
        const float inv = 1.0f - s;
        return 3.0f * inv * inv * s * p1 + 3.0f * inv * s * s * p2 + s * s * s;
    };
    float lo = 0.0f, hi = 1.0f, s = t;
    // Halves the range of s until x is within a millionth of t, at most 24 times. With control
    // points (0.25, 0) and (0.75, 0) and t = 0.5, the first s = 0.5 gives x = 0.5, and the answer
    // is y = 0.125.
    for (int i = 0; i < 24; ++i) {
        s = 0.5f * (lo + hi);
        const float x = bez(cx1, cx2, s);
        if (std::fabs(x - t) < 1e-6f) {
            break;
        }
        (x < t ? lo : hi) = s;
    }
    return bez(cy1, cy2, s);
}

// Key k starts at k * stride in `values`, so this must match what the reader pushes per key. Kinds
// that keep their keys in names, drawOrders or events answer 0.
int Timeline::valueStride() const {
    switch (type) {
        case TimelineType::Rotate:
            return 1;
        case TimelineType::Translate:
        case TimelineType::Scale:
        case TimelineType::Shear:
            return 2;
        case TimelineType::Color:
            return 4;
        default:
            return 0;
    }
}

// Without a region the stored corners and uvs stay as they were.
void Attachment::updateFromRegion() {
    if (region == nullptr) {
        return;
    }
    const AtlasRegion& r = *region;
    if (type == AttachmentType::Region) {
        // A zero original size would divide by zero below.
        const float origW = r.originalWidth != 0.0f ? r.originalWidth : 1.0f;
        const float origH = r.originalHeight != 0.0f ? r.originalHeight : 1.0f;
        const float regionScaleX = width / origW * scaleX;
        const float regionScaleY = height / origH * scaleY;
        // Starts at the full picture's corner and moves in by the stripped margin. With width 100,
        // original width 50, offset 5, kept width 40 and scale 1, one pixel is 2 units: localX =
        // -50 + 10 = -40 and localX2 = -40 + 80 = 40.
        const float localX = -width / 2.0f * scaleX + r.offsetX * regionScaleX;
        const float localY = -height / 2.0f * scaleY + r.offsetY * regionScaleY;
        const float localX2 = localX + r.width * regionScaleX;
        const float localY2 = localY + r.height * regionScaleY;
        const float cosR = std::cos(rotation * kDegToRad);
        const float sinR = std::sin(rotation * kDegToRad);
        const float corners[8] = {localX, localY, localX2, localY, localX2, localY2, localX, localY2};
        for (int i = 0; i < 4; ++i) {
            const float cx = corners[i * 2];
            const float cy = corners[i * 2 + 1];
            // Rotates about the picture's centre first, then moves it to its place on the bone.
            offsets[i * 2] = cx * cosR - cy * sinR + x;
            offsets[i * 2 + 1] = cx * sinR + cy * cosR + y;
        }
        // Page v grows downwards, picture y upwards: the bottom corners take v2.
        if (r.rotate) {
            // Stored turned clockwise: the picture's bottom-left sits at the packed area's top-left.
            const float uv[8] = {r.u, r.v, r.u, r.v2, r.u2, r.v2, r.u2, r.v};
            std::copy(uv, uv + 8, uvs);
        } else {
            const float uv[8] = {r.u, r.v2, r.u2, r.v2, r.u2, r.v, r.u, r.v};
            std::copy(uv, uv + 8, uvs);
        }
        return;
    }
    // Mesh uvs are shares of the region, so they are stretched into its part of the page. In a
    // rotated region the picture's top-left (0, 0) lands on (u2, v), the packed area's top-right.
    meshUVs.resize(regionUVs.size());
    const float du = r.u2 - r.u;
    const float dv = r.v2 - r.v;
    for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
        const float ru = regionUVs[i];
        const float rv = regionUVs[i + 1];
        if (r.rotate) {
            // Turned clockwise: the picture's top edge became the packed area's right edge.
            meshUVs[i] = r.u + (1.0f - rv) * du;
            meshUVs[i + 1] = r.v + ru * dv;
        } else {
            meshUVs[i] = r.u + ru * du;
            meshUVs[i + 1] = r.v + rv * dv;
        }
    }
}

// Searches this skin alone; falling back to another skin is up to the caller.
const Attachment* Skin::find(int slot, std::string_view attachmentName) const {
    const auto it = attachments.find(std::make_pair(slot, std::string(attachmentName)));
    return it == attachments.end() ? nullptr : it->second.get();
}

int SkeletonData::findBone(std::string_view boneName) const {
    for (size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].name == boneName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int SkeletonData::findSlot(std::string_view slotName) const {
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].name == slotName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

const Skin* SkeletonData::findSkin(std::string_view skinName) const {
    for (const auto& skin : skins) {
        if (skin->name == skinName) {
            return skin.get();
        }
    }
    return nullptr;
}

const EventData* SkeletonData::findEvent(std::string_view eventName) const {
    for (const auto& event : events) {
        if (event->name == eventName) {
            return event.get();
        }
    }
    return nullptr;
}

// Animations are stored by value, so adding one to the list can invalidate this pointer; skins and
// events are held through unique_ptr and stay put.
const Animation* SkeletonData::findAnimation(std::string_view animationName) const {
    for (const Animation& animation : animations) {
        if (animation.name == animationName) {
            return &animation;
        }
    }
    return nullptr;
}

}  // namespace engine
