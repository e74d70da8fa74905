#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/skeleton/SkeletonData.h"

namespace engine {

/// A bone's current local pose and its world transform: world = [a b; c d] * local + (worldX, worldY), in
/// skeleton space (y up, degrees counter-clockwise).
struct Bone {
    const BoneData* data = nullptr;
    int parent = -1;
    float x = 0.0f, y = 0.0f, rotation = 0.0f, scaleX = 1.0f, scaleY = 1.0f, shearX = 0.0f, shearY = 0.0f;
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, worldX = 0.0f, worldY = 0.0f;

    /// The world angle of the bone's x axis, degrees.
    float worldRotationX() const;
    float worldScaleX() const;
    float worldScaleY() const;
    /// A point in the bone's space taken to skeleton space.
    void localToWorld(float lx, float ly, float& wx, float& wy) const {
        wx = a * lx + b * ly + worldX;
        wy = c * lx + d * ly + worldY;
    }
};

struct Slot {
    const SlotData* data = nullptr;
    int bone = 0;
    SkeletonColor color;
    /// Null for none.
    const Attachment* attachment = nullptr;
};

/// One posed instance of a skeleton: bones, slots, draw order and skin. The data is shared.
class Skeleton {
public:
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);

    const SkeletonData& getData() const { return *data_; }
    const std::shared_ptr<const SkeletonData>& getDataPtr() const { return data_; }
    std::vector<Bone>& getBones() { return bones_; }
    const std::vector<Bone>& getBones() const { return bones_; }
    std::vector<Slot>& getSlots() { return slots_; }
    const std::vector<Slot>& getSlots() const { return slots_; }
    /// Slot indices in drawing order (first drawn first).
    std::vector<int>& getDrawOrder() { return drawOrder_; }
    const std::vector<int>& getDrawOrder() const { return drawOrder_; }

    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    /// Parent-to-child pass over the bones (they are stored parents first).
    void updateWorldTransform();

    Bone* findBone(std::string_view name);
    Slot* findSlot(std::string_view name);
    int findSlotIndex(std::string_view name) const { return data_->findSlot(name); }

    /// Uses the named skin (falls back to the default skin for look-ups); false when there is none of that name.
    bool setSkin(std::string_view skinName);
    const Skin* getSkin() const { return skin_; }
    /// The attachment of that name for the slot: the current skin first, then the default skin. Null when absent.
    const Attachment* getAttachment(int slot, std::string_view name) const;
    /// Shows the named attachment on the slot ("" clears it); false when the slot or attachment does not exist.
    bool setAttachment(std::string_view slotName, std::string_view attachmentName);

    /// Tint of the whole skeleton.
    SkeletonColor color;

    /// The attachment's corners or mesh vertices in skeleton space, 2 floats per vertex, into out (resized).
    void computeWorldVertices(const Slot& slot, const Attachment& attachment, std::vector<float>& out) const;

private:
    std::shared_ptr<const SkeletonData> data_;
    std::vector<Bone> bones_;
    std::vector<Slot> slots_;
    std::vector<int> drawOrder_;
    const Skin* skin_ = nullptr;
};

}  // namespace engine
