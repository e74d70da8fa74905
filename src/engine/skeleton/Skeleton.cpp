/*
 * Does the bone and slot maths for one skeleton instance. Local bone values come from the
 * setup-pose methods or from callers through the bone list; updateWorldTransform() turns them into
 * the matrices that computeWorldVertices() reads, so it has to run after a pose change and before
 * vertices are used. Slots find their attachments by name through getAttachment(). Bones and slots
 * point into the shared data, which the skeleton keeps alive.
 */
#include "engine/skeleton/Skeleton.h"

#include <cmath>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;

}  // namespace

// The bone's x axis lands on the matrix column (a, c), so its angle is atan2(c, a), between -180
// and 180: a = 0, c = 1 gives 90.
float Bone::worldRotationX() const {
    return std::atan2(c, a) * kRadToDeg;
}

// Length of the transformed x axis. It is never negative, so mirroring doesn't show in it.
float Bone::worldScaleX() const {
    return std::sqrt(a * a + c * c);
}

float Bone::worldScaleY() const {
    return std::sqrt(b * b + d * d);
}

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
    bones_.resize(data_->bones.size());
    for (size_t i = 0; i < bones_.size(); ++i) {
        bones_[i].data = &data_->bones[i];
        bones_[i].parent = data_->bones[i].parent;
    }
    slots_.resize(data_->slots.size());
    for (size_t i = 0; i < slots_.size(); ++i) {
        slots_[i].data = &data_->slots[i];
        slots_[i].bone = data_->slots[i].bone;
    }
    // Must come before the setup pose, whose slots look their attachments up through skin_.
    skin_ = data_->defaultSkin;
    setToSetupPose();
    updateWorldTransform();
}

void Skeleton::setToSetupPose() {
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose() {
    for (Bone& bone : bones_) {
        const BoneData& d = *bone.data;
        bone.x = d.x;
        bone.y = d.y;
        bone.rotation = d.rotation;
        bone.scaleX = d.scaleX;
        bone.scaleY = d.scaleY;
        bone.shearX = d.shearX;
        bone.shearY = d.shearY;
    }
}

// Also puts the draw order back to slot order, undoing any reordering.
void Skeleton::setSlotsToSetupPose() {
    drawOrder_.resize(slots_.size());
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        slot.color = slot.data->color;
        slot.attachment =
            slot.data->attachmentName.empty() ? nullptr : getAttachment(static_cast<int>(i), slot.data->attachmentName);
        drawOrder_[i] = static_cast<int>(i);
    }
}

void Skeleton::updateWorldTransform() {
    for (Bone& bone : bones_) {
        // The y axis stands 90 degrees ahead of the x axis, and shear turns each axis on its own.
        // With rotation 90, unit scale and no shear, la, lb, lc, ld come to 0, -1, 1, 0, so local
        // (1, 0) maps to (0, 1).
        const float rotX = (bone.rotation + bone.shearX) * kDegToRad;
        const float rotY = (bone.rotation + 90.0f + bone.shearY) * kDegToRad;
        const float la = std::cos(rotX) * bone.scaleX;
        const float lb = std::cos(rotY) * bone.scaleY;
        const float lc = std::sin(rotX) * bone.scaleX;
        const float ld = std::sin(rotY) * bone.scaleY;
        if (bone.parent < 0) {
            bone.a = la;
            bone.b = lb;
            bone.c = lc;
            bone.d = ld;
            bone.worldX = bone.x;
            bone.worldY = bone.y;
            continue;
        }
        const Bone& p = bones_[static_cast<size_t>(bone.parent)];
        // The origin uses the parent's full matrix whatever the inherit mode; the modes below
        // change only the axes.
        bone.worldX = p.a * bone.x + p.b * bone.y + p.worldX;
        bone.worldY = p.c * bone.x + p.d * bone.y + p.worldY;
        float pa = p.a, pb = p.b, pc = p.c, pd = p.d;
        switch (bone.data->inherit) {
            case BoneInherit::Normal:
                break;
            case BoneInherit::OnlyTranslation:
                pa = 1.0f, pb = 0.0f, pc = 0.0f, pd = 1.0f;
                break;
            case BoneInherit::NoRotationOrReflection: {
                // Keep the parent's scale along its own axes, drop its turn.
                pa = p.worldScaleX(), pb = 0.0f, pc = 0.0f, pd = p.worldScaleY();
                break;
            }
            case BoneInherit::NoScale:
            case BoneInherit::NoScaleOrReflection: {
                // Keep the parent's turn, drop its scale (a reflection stays for NoScale).
                const float sx = p.worldScaleX();
                const float sy = p.worldScaleY();
                // A zero-length axis has no direction to keep, so it is left alone rather than
                // divided by zero.
                if (sx > 0.0f) {
                    pa /= sx, pc /= sx;
                }
                if (sy > 0.0f) {
                    pb /= sy, pd /= sy;
                }
                // A negative determinant means the parent's axes are mirrored, and flipping the y
                // axis undoes that: columns (1, 0) and (0, -1) have determinant -1 and become (1,
                // 0) and (0, 1).
                if (bone.data->inherit == BoneInherit::NoScaleOrReflection && pa * pd - pb * pc < 0.0f) {
                    pb = -pb, pd = -pd;
                }
                break;
            }
        }
        bone.a = pa * la + pb * lc;
        bone.b = pa * lb + pb * ld;
        bone.c = pc * la + pd * lc;
        bone.d = pc * lb + pd * ld;
    }
}

Bone* Skeleton::findBone(std::string_view name) {
    const int index = data_->findBone(name);
    return index < 0 ? nullptr : &bones_[static_cast<size_t>(index)];
}

Slot* Skeleton::findSlot(std::string_view name) {
    const int index = data_->findSlot(name);
    return index < 0 ? nullptr : &slots_[static_cast<size_t>(index)];
}

bool Skeleton::setSkin(std::string_view skinName) {
    const Skin* skin = data_->findSkin(skinName);
    if (skin == nullptr) {
        return false;
    }
    skin_ = skin;
    // Slots showing their setup attachment take the new skin's version of it.
    for (size_t i = 0; i < slots_.size(); ++i) {
        // Goes by the setup name, whatever the slot shows now. A name found in neither skin leaves
        // the slot unchanged.
        const std::string& name = slots_[i].data->attachmentName;
        if (!name.empty()) {
            if (const Attachment* a = getAttachment(static_cast<int>(i), name)) {
                slots_[i].attachment = a;
            }
        }
    }
    return true;
}

const Attachment* Skeleton::getAttachment(int slot, std::string_view name) const {
    if (skin_ != nullptr) {
        if (const Attachment* a = skin_->find(slot, name)) {
            return a;
        }
    }
    // Avoids searching the same skin twice when the current one is the default.
    if (data_->defaultSkin != nullptr && data_->defaultSkin != skin_) {
        return data_->defaultSkin->find(slot, name);
    }
    return nullptr;
}

bool Skeleton::setAttachment(std::string_view slotName, std::string_view attachmentName) {
    const int index = data_->findSlot(slotName);
    if (index < 0) {
        return false;
    }
    if (attachmentName.empty()) {
        slots_[static_cast<size_t>(index)].attachment = nullptr;
        return true;
    }
    const Attachment* a = getAttachment(index, attachmentName);
    if (a == nullptr) {
        return false;
    }
    slots_[static_cast<size_t>(index)].attachment = a;
    return true;
}

void Skeleton::computeWorldVertices(const Slot& slot, const Attachment& att, std::vector<float>& out) const {
    const Bone& bone = bones_[static_cast<size_t>(slot.bone)];
    if (att.type == AttachmentType::Region) {
        out.resize(8);
        for (int i = 0; i < 4; ++i) {
            bone.localToWorld(att.offsets[i * 2], att.offsets[i * 2 + 1], out[i * 2], out[i * 2 + 1]);
        }
        return;
    }
    out.resize(static_cast<size_t>(att.vertexCount) * 2);
    if (att.bones.empty()) {
        for (int i = 0; i < att.vertexCount; ++i) {
            bone.localToWorld(att.vertices[i * 2], att.vertices[i * 2 + 1], out[i * 2], out[i * 2 + 1]);
        }
        return;
    }
    // Weighted mesh: bones holds, per vertex, a count and then that many bone indices; vertices
    // holds x, y, weight per influence, with x and y in that bone's space. Both cursors run on
    // from vertex to vertex. Influences landing at x 10 and 20 with weights 0.25 and 0.75 give 2.5
    // + 15 = 17.5. Nothing divides by the total weight, so a vertex's weights have to add up to 1.
    size_t b = 0, v = 0;
    for (int i = 0; i < att.vertexCount; ++i) {
        const int count = att.bones[b++];
        float wx = 0.0f, wy = 0.0f;
        for (int k = 0; k < count; ++k, v += 3) {
            const Bone& influence = bones_[static_cast<size_t>(att.bones[b++])];
            float px = 0.0f, py = 0.0f;
            influence.localToWorld(att.vertices[v], att.vertices[v + 1], px, py);
            wx += px * att.vertices[v + 2];
            wy += py * att.vertices[v + 2];
        }
        out[static_cast<size_t>(i) * 2] = wx;
        out[static_cast<size_t>(i) * 2 + 1] = wy;
    }
}

}  // namespace engine
