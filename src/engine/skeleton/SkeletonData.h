#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/skeleton/SkeletonAtlas.h"

namespace engine {

/// A colour with float channels 0..1 (skeleton files store "rrggbbaa").
struct SkeletonColor {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    bool operator==(const SkeletonColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

/// How much of its parent's transform a bone takes on.
enum class BoneInherit { Normal, OnlyTranslation, NoRotationOrReflection, NoScale, NoScaleOrReflection };

/// The setup pose of one bone. Angles in degrees, counter-clockwise; lengths in skeleton units (points), y up.
struct BoneData {
    std::string name;
    int parent = -1;  // index of a bone defined before this one, or -1 for a root
    float length = 0.0f;
    float x = 0.0f, y = 0.0f, rotation = 0.0f, scaleX = 1.0f, scaleY = 1.0f, shearX = 0.0f, shearY = 0.0f;
    BoneInherit inherit = BoneInherit::Normal;
};

enum class SlotBlend { Normal, Additive, Multiply, Screen };

/// A draw slot: which bone carries it, its colour and the attachment it shows in the setup pose.
struct SlotData {
    std::string name;
    int bone = 0;
    SkeletonColor color;
    std::string attachmentName;  // "" for none
    SlotBlend blend = SlotBlend::Normal;
};

enum class AttachmentType { Region, Mesh };

/// A picture on a slot: a region (a rectangle placed on the bone) or a mesh (triangles with their own uvs, their
/// vertices either on the slot's bone or weighted over several bones).
struct Attachment {
    AttachmentType type = AttachmentType::Region;
    std::string name;
    std::string path;
    SkeletonColor color;
    /// The atlas picture this draws; null draws nothing.
    const AtlasRegion* region = nullptr;
    int page = 0;
    /// The atlas `page` indexes into when it is not the skeleton data's own (an attachment a node made); null for
    /// the data's atlas.
    const SkeletonAtlas* atlas = nullptr;

    // Region placement in bone space.
    float x = 0.0f, y = 0.0f, rotation = 0.0f, scaleX = 1.0f, scaleY = 1.0f, width = 0.0f, height = 0.0f;
    /// Corners in bone space (bl, br, tr, tl as x,y pairs) and their uvs, worked out from the placement.
    float offsets[8] = {};
    float uvs[8] = {};

    // Mesh: per vertex either an (x, y) on the slot's bone (bones empty), or a run "count, (bone, x, y, weight)
    // x count" in `bones`/`weights` form. uvs are region-relative (0..1) in `regionUVs`, page uvs in `meshUVs`.
    int vertexCount = 0;
    std::vector<float> vertices;  // unweighted: 2 per vertex; weighted: 3 per influence (x, y, weight)
    std::vector<int> bones;       // weighted: per vertex the influence count, then that many bone indices
    std::vector<float> regionUVs;
    std::vector<float> meshUVs;
    std::vector<unsigned short> triangles;
    int hullLength = 0;

    /// Works out offsets/uvs (region) or page uvs (mesh) from the placement and the region.
    void updateFromRegion();
};

/// Attachments by slot and name.
struct Skin {
    std::string name;
    std::map<std::pair<int, std::string>, std::unique_ptr<Attachment>, std::less<>> attachments;
    const Attachment* find(int slot, std::string_view attachmentName) const;
};

struct EventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;
};

/// One fired event: its data and the values of the key (which may override the defaults).
struct SkeletonEvent {
    const EventData* data = nullptr;
    float time = 0.0f;
    int intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;
};

/// The shape of the change between two keys.
struct Curve {
    enum class Kind { Linear, Stepped, Bezier };
    Kind kind = Kind::Linear;
    float cx1 = 0.0f, cy1 = 0.0f, cx2 = 1.0f, cy2 = 1.0f;
    /// Maps the share of time between two keys (0..1) to the share of the value change.
    float apply(float t) const;
};

enum class TimelineType { Rotate, Translate, Scale, Shear, Attachment, Color, DrawOrder, Event };

/// Keys of one property of one bone or slot. Times in seconds, ascending.
struct Timeline {
    TimelineType type = TimelineType::Rotate;
    int target = 0;  // bone index (rotate/translate/scale/shear) or slot index (attachment/colour)
    std::vector<float> times;
    /// Per key: 1 value (rotate), 2 (translate, scale, shear) or 4 (colour).
    std::vector<float> values;
    std::vector<Curve> curves;                 // per key, the curve to the next key
    std::vector<std::string> names;            // attachment: per key, "" for none
    std::vector<std::vector<int>> drawOrders;  // draw order: per key, slot indices in drawing order (empty = setup)
    std::vector<SkeletonEvent> events;         // event: per key

    int valueStride() const;
};

struct Animation {
    std::string name;
    float duration = 0.0f;
    std::vector<Timeline> timelines;
};

/// A parsed skeleton: bones in parent-before-child order, slots in setup drawing order, skins, events and
/// animations. Shares its atlas, which must live as long as the attachments point into it.
class SkeletonData {
public:
    std::string name;
    float width = 0.0f, height = 0.0f;
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::vector<std::unique_ptr<Skin>> skins;
    const Skin* defaultSkin = nullptr;
    std::vector<std::unique_ptr<EventData>> events;
    std::vector<Animation> animations;
    std::shared_ptr<SkeletonAtlas> atlas;

    int findBone(std::string_view boneName) const;
    int findSlot(std::string_view slotName) const;
    const Skin* findSkin(std::string_view skinName) const;
    const EventData* findEvent(std::string_view eventName) const;
    const Animation* findAnimation(std::string_view animationName) const;
};

}  // namespace engine
