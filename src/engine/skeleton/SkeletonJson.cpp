/*
 * Builds skeleton data from JSON text. Names in the file become indices or pointers as they are
 * read, so the order matters: bones first, then slots, skins, events and animations, each resolved
 * against what was read before. Faults in bones or slots end the load with a null result and a
 * stored error text, because everything else refers to them by index. Faults in attachments or
 * timelines are logged and cost just the part concerned, so the rest of the skeleton still loads.
 */
#include "engine/skeleton/SkeletonJson.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/json/Json.h"
#include "engine/platform/FileUtils.h"

namespace engine {

namespace {

// Vertices a mesh may have: what 16-bit indices can address.
constexpr int kMaxMeshVertices = 65535;

// Reads "rrggbb" or "rrggbbaa"; six digits leave alpha at 1. "ff800040" gives 1, 128/255 = 0.502,
// 0 and 64/255 = 0.251. A null text or one of another length gives the fallback.
SkeletonColor parseColor(const char* text, SkeletonColor fallback) {
    if (text == nullptr) {
        return fallback;
    }
    const std::string_view s(text);
    if (s.size() != 6 && s.size() != 8) {
        return fallback;
    }
    float channels[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < s.size() / 2; ++i) {
        const std::string pair(s.substr(i * 2, 2));
        char* end = nullptr;
        const long value = std::strtol(pair.c_str(), &end, 16);
        // strtol stops at the first character that is not a hex digit, so a pair such as "1g"
        // rejects the whole colour rather than one channel.
        if (end != pair.c_str() + 2) {
            return fallback;
        }
        channels[i] = static_cast<float>(value) / 255.0f;
    }
    return {channels[0], channels[1], channels[2], channels[3]};
}

bool finite(float v) {
    return std::isfinite(v);
}

// Accepts the curve as the word "stepped", as an array of control values, or as a number with the
// rest in "c2", "c3" and "c4". A missing curve or another word stays linear.
Curve readCurve(const JsonValue& key) {
    Curve curve;
    const JsonValue c = key.find("curve");
    if (!c) {
        return curve;
    }
    if (c.isString()) {
        if (std::string_view(c.stringValue()) == "stepped") {
            curve.kind = Curve::Kind::Stepped;
        }
        return curve;
    }
    float p[4] = {0, 0, 1, 1};
    if (c.isArray() && c.size() >= 4) {
        for (int i = 0; i < 4; ++i) {
            p[i] = c.itemAt(i).floatValue();
        }
    } else if (c.isNumber()) {
        // Missing parts take the straight line's control points: "curve": 0.25 with "c3": 0.75
        // gives (0.25, 0) and (0.75, 1).
        p[0] = c.floatValue();
        p[1] = key.getFloat("c2", 0.0f);
        p[2] = key.getFloat("c3", 1.0f);
        p[3] = key.getFloat("c4", 1.0f);
    } else {
        return curve;
    }
    for (float& v : p) {
        // The kind is still Linear here, so a bad control value falls back to a straight line.
        if (!finite(v)) {
            return curve;
        }
    }
    curve.kind = Curve::Kind::Bezier;
    // Control x values outside 0..1 would make the curve run backwards in time.
    curve.cx1 = std::fmin(1.0f, std::fmax(0.0f, p[0]));
    // The y values are not clamped, so a curve may overshoot its end values before it settles.
    curve.cy1 = p[1];
    curve.cx2 = std::fmin(1.0f, std::fmax(0.0f, p[2]));
    curve.cy2 = p[3];
    return curve;
}

// Fills one SkeletonData, section by section. Methods that answer through fail() stop the whole
// load; the others use warn(), drop the faulty part and go on. The caller must keep the order
// bones, slots, then skins and events, then animations.
class Reader {
public:
    Reader(SkeletonData& data, const std::string& source, std::string& error)
        : data_(data), source_(source), error_(error) {}

    // Answers false so that a caller can report and leave in one statement. The format may use up
    // to two %s, and text past the buffer is cut off.
    bool fail(const char* fmt, const std::string& a = "", const std::string& b = "") {
        char buffer[512];
        std::snprintf(buffer, sizeof(buffer), fmt, a.c_str(), b.c_str());
        error_ = source_ + ": " + buffer;
        logError("skeleton", "%s", error_.c_str());
        return false;
    }
    // Leaves error_ alone, since the load continues and may still succeed.
    void warn(const char* fmt, const std::string& a = "", const std::string& b = "") {
        char buffer[512];
        std::snprintf(buffer, sizeof(buffer), fmt, a.c_str(), b.c_str());
        logError("skeleton", "%s: %s", source_.c_str(), buffer);
    }

    // Requires at least one bone. The position in the array becomes the index by which slots,
    // meshes, timelines and child bones refer to it.
    bool readBones(const JsonValue& bones) {
        if (!bones.isArray() || bones.size() == 0) {
            return fail("the skeleton has no \"bones\" array");
        }
        for (const JsonValue bone : bones) {
            BoneData b;
            const char* name = bone.getString("name");
            if (name == nullptr || *name == '\0') {
                return fail("a bone has no name");
            }
            b.name = name;
            // Everything else finds bones by name, so a second bone of the same name could not be
            // reached.
            if (data_.findBone(b.name) >= 0) {
                return fail("the bone %s is defined twice", b.name);
            }
            if (const char* parent = bone.getString("parent")) {
                // The search sees just the bones already stored, so a parent's index is lower than
                // its child's: the bone at index 2 can have parent 0 or 1. That gives the
                // parent-before-child order and rules out cycles.
                b.parent = data_.findBone(parent);
                if (b.parent < 0) {
                    return fail("the bone %s names the parent %s, which is not defined before it", b.name, parent);
                }
            }
            b.length = bone.getFloat("length", 0.0f);
            b.x = bone.getFloat("x", 0.0f);
            b.y = bone.getFloat("y", 0.0f);
            b.rotation = bone.getFloat("rotation", 0.0f);
            b.scaleX = bone.getFloat("scaleX", 1.0f);
            b.scaleY = bone.getFloat("scaleY", 1.0f);
            b.shearX = bone.getFloat("shearX", 0.0f);
            b.shearY = bone.getFloat("shearY", 0.0f);
            // One infinite or NaN value would spread to the transforms of the child bones, so the
            // load stops here.
            for (float v : {b.length, b.x, b.y, b.rotation, b.scaleX, b.scaleY, b.shearX, b.shearY}) {
                if (!finite(v)) {
                    return fail("the bone %s has a value that is not a finite number", b.name);
                }
            }
            const std::string_view inherit =
                bone.getString("transform", "normal") ? bone.getString("transform", "normal") : "normal";
            // A name not listed here leaves the bone at Normal.
            if (inherit == "onlyTranslation") {
                b.inherit = BoneInherit::OnlyTranslation;
            } else if (inherit == "noRotationOrReflection") {
                b.inherit = BoneInherit::NoRotationOrReflection;
            } else if (inherit == "noScale") {
                b.inherit = BoneInherit::NoScale;
            } else if (inherit == "noScaleOrReflection") {
                b.inherit = BoneInherit::NoScaleOrReflection;
            }
            // The older flags.
            if (bone.has("inheritRotation") && !bone.getBool("inheritRotation", true)) {
                b.inherit = BoneInherit::NoRotationOrReflection;
            }
            // Tested last, so it overrides both "transform" and the rotation flag: with both flags
            // false the bone ends as NoScale.
            if (bone.has("inheritScale") && !bone.getBool("inheritScale", true)) {
                b.inherit = BoneInherit::NoScale;
            }
            data_.bones.push_back(std::move(b));
        }
        return true;
    }

    bool readSlots(const JsonValue& slots) {
        // A skeleton without slots is allowed; it has bones to pose but nothing to draw.
        if (!slots) {
            return true;
        }
        if (!slots.isArray()) {
            return fail("\"slots\" is not an array");
        }
        for (const JsonValue slot : slots) {
            SlotData s;
            const char* name = slot.getString("name");
            const char* bone = slot.getString("bone");
            if (name == nullptr || bone == nullptr) {
                return fail("a slot has no name or no bone");
            }
            s.name = name;
            // Needs the bones to be read already. The slot's own position in the list is its setup
            // drawing order and the index that skins and timelines use.
            s.bone = data_.findBone(bone);
            if (s.bone < 0) {
                return fail("the slot %s is on the bone %s, which does not exist", s.name, bone);
            }
            s.color = parseColor(slot.getString("color"), SkeletonColor{});
            // Kept as a name, because the skins holding the attachments are read later.
            if (const char* attachment = slot.getString("attachment")) {
                s.attachmentName = attachment;
            }
            const std::string_view blend = slot.getString("blend", "normal") ? slot.getString("blend", "normal") : "";
            s.blend = blend == "additive"   ? SlotBlend::Additive
                      : blend == "multiply" ? SlotBlend::Multiply
                      : blend == "screen"   ? SlotBlend::Screen
                                            : SlotBlend::Normal;
            data_.slots.push_back(std::move(s));
        }
        return true;
    }

    // Builds one attachment, or answers null when it draws nothing or has to be dropped. The name
    // defaults to the key and the path to the name: the key "head" with nothing else looks for the
    // region "head", while a "path" of "img/head" looks for that instead.
    std::unique_ptr<Attachment> readAttachment(const JsonValue& a, const std::string& key, const std::string& slot) {
        auto att = std::make_unique<Attachment>();
        att->name = a.getString("name", key.c_str()) ? a.getString("name", key.c_str()) : key;
        att->path = a.getString("path", att->name.c_str()) ? a.getString("path", att->name.c_str()) : att->name;
        const std::string_view type = a.getString("type", "region") ? a.getString("type", "region") : "";
        if (type == "region") {
            att->type = AttachmentType::Region;
        } else if (type == "mesh") {
            att->type = AttachmentType::Mesh;
        } else {
            // Bounding boxes, paths, points and clipping shapes draw nothing.
            return nullptr;
        }
        att->color = parseColor(a.getString("color"), SkeletonColor{});
        att->x = a.getFloat("x", 0.0f);
        att->y = a.getFloat("y", 0.0f);
        att->rotation = a.getFloat("rotation", 0.0f);
        att->scaleX = a.getFloat("scaleX", 1.0f);
        att->scaleY = a.getFloat("scaleY", 1.0f);
        att->width = a.getFloat("width", 32.0f);
        att->height = a.getFloat("height", 32.0f);
        for (float v : {att->x, att->y, att->rotation, att->scaleX, att->scaleY, att->width, att->height}) {
            if (!finite(v)) {
                warn("the attachment %s of the slot %s has a value that is not finite; dropped", att->name, slot);
                return nullptr;
            }
        }
        // The attachment points into the atlas's region list, which the data keeps alive by
        // sharing the atlas. Without an atlas no region is found, and the attachment is dropped
        // just below.
        if (data_.atlas) {
            att->region = data_.atlas->findRegion(att->path);
        }
        if (att->region == nullptr) {
            warn("the attachment %s: no atlas region %s; dropped", att->name, att->path);
            return nullptr;
        }
        att->page = att->region->page;
        // The mesh must be read before updateFromRegion(), which turns its region uvs into page
        // uvs.
        if (att->type == AttachmentType::Mesh && !readMesh(a, *att, slot)) {
            return nullptr;
        }
        att->updateFromRegion();
        return att;
    }

    // Checks and copies the mesh arrays. On false the attachment may be partly filled, so the
    // caller has to discard it.
    bool readMesh(const JsonValue& a, Attachment& att, const std::string& slot) {
        const JsonValue uvs = a.find("uvs");
        const JsonValue triangles = a.find("triangles");
        const JsonValue vertices = a.find("vertices");
        if (!uvs.isArray() || !triangles.isArray() || !vertices.isArray() || uvs.size() % 2 != 0) {
            warn("the mesh %s of the slot %s lacks uvs, triangles or vertices; dropped", att.name, slot);
            return false;
        }
        // Each vertex has a u and a v, so 8 numbers make 4 vertices; this count sets the limits
        // for the triangle indices and the vertex data.
        att.vertexCount = uvs.size() / 2;
        if (att.vertexCount > kMaxMeshVertices) {
            warn("the mesh %s has more vertices than one draw can address; dropped", att.name);
            return false;
        }
        for (const JsonValue v : uvs) {
            att.regionUVs.push_back(v.floatValue());
        }
        for (const JsonValue t : triangles) {
            const int index = t.intValue();
            // The range check also makes the narrowing below lossless, since vertexCount is at
            // most kMaxMeshVertices.
            if (!t.isNumber() || index < 0 || index >= att.vertexCount) {
                warn("the mesh %s has a triangle index past its vertices; dropped", att.name);
                return false;
            }
            att.triangles.push_back(static_cast<unsigned short>(index));
        }
        // Cuts an incomplete last triangle: 7 indices become 7 - 7 % 3 = 6.
        att.triangles.resize(att.triangles.size() - att.triangles.size() % 3);
        // Equal lengths mean one x, y pair per uv pair, all on the slot's bone. Weighted data is
        // normally longer, as a vertex with a single influence already takes 5 numbers against 2
        // uvs.
        if (vertices.size() == uvs.size()) {
            for (const JsonValue v : vertices) {
                att.vertices.push_back(v.floatValue());
            }
        } else {
            // Weighted: per vertex a count, then (bone, x, y, weight) per influence.
            int i = 0;
            const int n = vertices.size();
            for (int vertex = 0; vertex < att.vertexCount; ++vertex) {
                if (i >= n) {
                    warn("the mesh %s has fewer weighted vertices than uvs; dropped", att.name);
                    return false;
                }
                const int count = vertices.itemAt(i++).intValue();
                // Checked before the influences are read, so the loop below stays inside the
                // array. With n = 10 and i = 1, a count of 2 ends at 1 + 8 = 9 and fits, while a
                // count of 3 would end at 13.
                if (count < 0 || count > static_cast<int>(data_.bones.size()) || i + count * 4 > n) {
                    warn("the mesh %s has a weighted vertex that runs past its data; dropped", att.name);
                    return false;
                }
                // The two lists advance at different rates: a vertex with 2 influences adds 3
                // entries to `bones` (the count and two indices) and 6 to `vertices` (x, y, weight
                // twice). Whoever walks them must step through both together.
                att.bones.push_back(count);
                for (int k = 0; k < count; ++k) {
                    const int bone = vertices.itemAt(i).intValue();
                    if (bone < 0 || bone >= static_cast<int>(data_.bones.size())) {
                        warn("the mesh %s is weighted to a bone that does not exist; dropped", att.name);
                        return false;
                    }
                    att.bones.push_back(bone);
                    att.vertices.push_back(vertices.itemAt(i + 1).floatValue());
                    att.vertices.push_back(vertices.itemAt(i + 2).floatValue());
                    att.vertices.push_back(vertices.itemAt(i + 3).floatValue());
                    i += 4;
                }
            }
        }
        // Covers both forms, since weighted positions and weights go into the same list.
        for (float v : att.vertices) {
            if (!finite(v)) {
                warn("the mesh %s has a vertex that is not finite; dropped", att.name);
                return false;
            }
        }
        att.hullLength = a.getInt("hull", 0);
        return true;
    }

    // One skin: slot name -> attachment name -> attachment.
    void readSkinAttachments(Skin& skin, const JsonValue& slots) {
        for (const JsonValue slotEntry : slots) {
            const std::string slotName = slotEntry.name();
            const int slot = data_.findSlot(slotName);
            // An unknown slot costs its own attachments; the skin's other slots are still read.
            if (slot < 0) {
                warn("the skin %s names the slot %s, which does not exist", skin.name, slotName);
                continue;
            }
            for (const JsonValue a : slotEntry) {
                if (!a.isObject()) {
                    continue;
                }
                std::unique_ptr<Attachment> att = readAttachment(a, a.name(), slotName);
                if (att) {
                    // Stored under the key from the file rather than att->name, which may differ,
                    // because Skin::find() compares this key. If the same slot and key come twice,
                    // the later attachment replaces the earlier.
                    skin.attachments[std::make_pair(slot, std::string(a.name()))] = std::move(att);
                }
            }
        }
    }

    // Skins come in two layouts: an object that maps skin names to slots, or an array of objects
    // with "name" and "attachments". Below that level both have the same shape and share
    // readSkinAttachments().
    void readSkins(const JsonValue& skins) {
        if (skins.isObject()) {
            for (const JsonValue s : skins) {
                auto skin = std::make_unique<Skin>();
                skin->name = s.name();
                readSkinAttachments(*skin, s);
                data_.skins.push_back(std::move(skin));
            }
        } else if (skins.isArray()) {
            for (const JsonValue s : skins) {
                auto skin = std::make_unique<Skin>();
                skin->name = s.getString("name", "") ? s.getString("name", "") : "";
                readSkinAttachments(*skin, s.find("attachments"));
                data_.skins.push_back(std::move(skin));
            }
        }
        // Stays null when no skin has this name. The skins are held by unique_ptr, so the pointer
        // does not depend on where the list stores them.
        data_.defaultSkin = data_.findSkin("default");
    }

    // Must run before the animations, whose event keys point to these entries and take their
    // values as defaults.
    void readEvents(const JsonValue& events) {
        for (const JsonValue e : events) {
            auto event = std::make_unique<EventData>();
            event->name = e.name();
            event->intValue = e.getInt("int", 0);
            event->floatValue = e.getFloat("float", 0.0f);
            event->stringValue = e.getString("string", "") ? e.getString("string", "") : "";
            data_.events.push_back(std::move(event));
        }
    }

    // Reads the keys shared by every timeline kind; false when a key is not finite or out of order.
    bool readTimes(const JsonValue& keys, Timeline& timeline, const std::string& what) {
        // Starting below zero lets a first key at time 0 pass. Equal times are allowed: 0, 0.5,
        // 0.5 is accepted, 0, 0.5, 0.3 is not. A key without a time counts as 0.
        float last = -1.0f;
        for (const JsonValue key : keys) {
            const float time = key.getFloat("time", 0.0f);
            if (!finite(time) || time < 0.0f || time < last) {
                warn("the timeline %s has a key time that is negative, not finite or out of order; dropped", what);
                return false;
            }
            last = time;
            timeline.times.push_back(time);
            // Adds one curve per key, so times and curves share the same index.
            timeline.curves.push_back(readCurve(key));
        }
        // An empty key list also answers false, which lets the callers use times.back() without a
        // check.
        return !timeline.times.empty();
    }

    // Adds one timeline per bone and property. A faulty one is left out without touching the
    // others, and an unknown property is skipped silently.
    void readBoneTimelines(Animation& anim, const JsonValue& bones) {
        for (const JsonValue boneEntry : bones) {
            const int bone = data_.findBone(boneEntry.name());
            if (bone < 0) {
                warn("the animation %s names the bone %s, which does not exist", anim.name, boneEntry.name());
                continue;
            }
            for (const JsonValue keys : boneEntry) {
                const std::string_view kind = keys.name();
                Timeline t;
                t.target = bone;
                const char* xName = "x";
                const char* yName = "y";
                float def = 0.0f;
                if (kind == "rotate") {
                    t.type = TimelineType::Rotate;
                } else if (kind == "translate") {
                    t.type = TimelineType::Translate;
                } else if (kind == "scale") {
                    t.type = TimelineType::Scale;
                    // A scale key that omits an axis means unscaled, so it defaults to 1; for the
                    // other kinds a missing value is 0, no change.
                    def = 1.0f;
                } else if (kind == "shear") {
                    t.type = TimelineType::Shear;
                } else {
                    continue;
                }
                const std::string what = anim.name + "/" + boneEntry.name() + "/" + std::string(kind);
                if (!keys.isArray() || !readTimes(keys, t, what)) {
                    continue;
                }
                bool ok = true;
                for (const JsonValue key : keys) {
                    // Pushes one value for a rotation and two for the rest, matching
                    // Timeline::valueStride(). The angle may be stored under "angle" or "value".
                    if (t.type == TimelineType::Rotate) {
                        const float angle =
                            key.has("angle") ? key.getFloat("angle", 0.0f) : key.getFloat("value", 0.0f);
                        ok = ok && finite(angle);
                        t.values.push_back(angle);
                    } else {
                        const float x = key.getFloat(xName, def);
                        const float y = key.getFloat(yName, def);
                        ok = ok && finite(x) && finite(y);
                        t.values.push_back(x);
                        t.values.push_back(y);
                    }
                }
                // Tested after all the keys, so one bad value drops this timeline as a whole
                // instead of leaving a gap in its values.
                if (!ok) {
                    warn("the timeline %s has a value that is not finite; dropped", what);
                    continue;
                }
                // The animation lasts as long as its latest key: timelines ending at 0.8, 1.2 and
                // 0.5 seconds give 1.2. Read before the move, which empties `t`.
                anim.duration = std::fmax(anim.duration, t.times.back());
                anim.timelines.push_back(std::move(t));
            }
        }
    }

    // Works like readBoneTimelines(), for the attachment and colour of a slot.
    void readSlotTimelines(Animation& anim, const JsonValue& slots) {
        for (const JsonValue slotEntry : slots) {
            const int slot = data_.findSlot(slotEntry.name());
            if (slot < 0) {
                warn("the animation %s names the slot %s, which does not exist", anim.name, slotEntry.name());
                continue;
            }
            for (const JsonValue keys : slotEntry) {
                const std::string_view kind = keys.name();
                Timeline t;
                t.target = slot;
                if (kind == "attachment") {
                    t.type = TimelineType::Attachment;
                } else if (kind == "color" || kind == "rgba") {
                    t.type = TimelineType::Color;
                } else {
                    continue;
                }
                const std::string what = anim.name + "/" + slotEntry.name() + "/" + std::string(kind);
                if (!keys.isArray() || !readTimes(keys, t, what)) {
                    continue;
                }
                for (const JsonValue key : keys) {
                    if (t.type == TimelineType::Attachment) {
                        const char* name = key.getString("name");
                        // The name is not checked against the skins, so one that no skin holds is
                        // kept without a warning. A key without a name stands for no attachment.
                        t.names.emplace_back(name != nullptr ? name : "");
                    } else {
                        // A missing or unreadable colour becomes opaque white, so every key still
                        // adds its four values and the stride holds.
                        const SkeletonColor c = parseColor(key.getString("color"), SkeletonColor{});
                        t.values.insert(t.values.end(), {c.r, c.g, c.b, c.a});
                    }
                }
                anim.duration = std::fmax(anim.duration, t.times.back());
                anim.timelines.push_back(std::move(t));
            }
        }
    }

    // Turns each key's slot offsets into a complete drawing order. With slots 0 to 3 and slot 1
    // moved by +2, slot 1 goes to place 3, the unmoved slots are 0, 2, 3, and the result is 0, 2,
    // 3, 1. A key without offsets stores an empty list, which stands for the setup order.
    void readDrawOrder(Animation& anim, const JsonValue& keys) {
        Timeline t;
        t.type = TimelineType::DrawOrder;
        if (!keys.isArray() || !readTimes(keys, t, anim.name + "/drawOrder")) {
            return;
        }
        const int slotCount = static_cast<int>(data_.slots.size());
        for (const JsonValue key : keys) {
            std::vector<int> order;
            const JsonValue offsets = key.find("offsets");
            if (offsets.isArray() && offsets.size() > 0) {
                // Slots named in the key move by their offset; the others keep their relative order.
                order.assign(static_cast<size_t>(slotCount), -1);
                std::vector<int> unchanged;
                int original = 0;
                bool ok = true;
                for (const JsonValue o : offsets) {
                    const int slot = data_.findSlot(o.getString("slot", "") ? o.getString("slot", "") : "");
                    // `original` only moves forward, so the offsets must be listed in ascending
                    // slot order; a slot named twice or out of order is refused.
                    if (slot < 0 || slot < original) {
                        ok = false;
                        break;
                    }
                    // Slots passed over on the way to the named one are not moved by this key.
                    while (original != slot) {
                        unchanged.push_back(original++);
                    }
                    const int target = original + o.getInt("offset", 0);
                    // The target must lie inside the list and still be free, as two slots cannot
                    // take the same place.
                    if (target < 0 || target >= slotCount || order[static_cast<size_t>(target)] != -1) {
                        ok = false;
                        break;
                    }
                    // Stepping past the moved slot keeps it out of `unchanged`, so no slot appears
                    // twice.
                    order[static_cast<size_t>(target)] = original++;
                }
                if (!ok) {
                    // One bad key drops the whole draw-order timeline, including the keys before
                    // it.
                    warn("the draw order of the animation %s has an offset out of range; dropped", anim.name);
                    return;
                }
                while (original < slotCount) {
                    unchanged.push_back(original++);
                }
                // There are as many free places as unmoved slots, so filling from the back uses up
                // `unchanged` exactly and keeps its order.
                size_t next = unchanged.size();
                for (int i = slotCount - 1; i >= 0; --i) {
                    if (order[static_cast<size_t>(i)] == -1) {
                        order[static_cast<size_t>(i)] = unchanged[--next];
                    }
                }
            }
            t.drawOrders.push_back(std::move(order));
        }
        anim.duration = std::fmax(anim.duration, t.times.back());
        anim.timelines.push_back(std::move(t));
    }

    // Reads the keys that fire events. An event name that is not defined drops the whole timeline,
    // so the stored events have a valid data pointer and match `times` one to one.
    void readEventTimeline(Animation& anim, const JsonValue& keys) {
        Timeline t;
        t.type = TimelineType::Event;
        if (!keys.isArray() || !readTimes(keys, t, anim.name + "/events")) {
            return;
        }
        for (const JsonValue key : keys) {
            const char* name = key.getString("name");
            const EventData* eventData = name != nullptr ? data_.findEvent(name) : nullptr;
            if (eventData == nullptr) {
                warn("the animation %s fires the event %s, which is not defined; dropped", anim.name,
                     name != nullptr ? name : "");
                return;
            }
            SkeletonEvent e;
            e.data = eventData;
            e.time = key.getFloat("time", 0.0f);
            // Values the key does not give are copied from the event's definition, so a fired
            // event is complete in itself.
            e.intValue = key.getInt("int", eventData->intValue);
            e.floatValue = key.getFloat("float", eventData->floatValue);
            const char* text = key.getString("string", eventData->stringValue.c_str());
            e.stringValue = text != nullptr ? text : "";
            t.events.push_back(std::move(e));
        }
        anim.duration = std::fmax(anim.duration, t.times.back());
        anim.timelines.push_back(std::move(t));
    }

    // Adds an animation for each entry, even when none of its timelines could be used; its
    // duration then stays 0. Timelines are stored in the order bones, slots, draw order, events.
    void readAnimations(const JsonValue& animations) {
        for (const JsonValue a : animations) {
            Animation anim;
            anim.name = a.name();
            readBoneTimelines(anim, a.find("bones"));
            readSlotTimelines(anim, a.find("slots"));
            // Both spellings of the key are accepted; "draworder" is looked at only when
            // "drawOrder" is missing.
            if (const JsonValue order = a.find("drawOrder")) {
                readDrawOrder(anim, order);
            } else if (const JsonValue order2 = a.find("draworder")) {
                readDrawOrder(anim, order2);
            }
            readEventTimeline(anim, a.find("events"));
            data_.animations.push_back(std::move(anim));
        }
    }

private:
    // References to the caller's objects: the reader owns nothing and must not outlive the
    // readSkeletonData() call that made it.
    SkeletonData& data_;
    const std::string& source_;
    std::string& error_;
};

}  // namespace

// Answers null with the reason in error_, or the finished data. Parts dropped on the way are just
// logged, so a non-null result can lack attachments or timelines and still leave error_ empty.
std::shared_ptr<SkeletonData> SkeletonJson::readSkeletonData(std::string_view json, const std::string& source) {
    // Keeps the error of an earlier read from being taken for one of this read.
    error_.clear();
    JsonDocument doc;
    if (!doc.parse(json)) {
        error_ = source + ": not JSON (" + doc.errorText() + " at byte " + std::to_string(doc.errorOffset()) + ")";
        logError("skeleton", "%s", error_.c_str());
        return nullptr;
    }
    const JsonValue root = doc.root();
    if (!root.isObject()) {
        error_ = source + ": the skeleton file is not a JSON object";
        logError("skeleton", "%s", error_.c_str());
        return nullptr;
    }
    auto data = std::make_shared<SkeletonData>();
    // Has to be set before the skins are read, because readAttachment() looks up its regions here.
    data->atlas = atlas_;
    data->name = source;
    const JsonValue skeleton = root.find("skeleton");
    data->width = skeleton.getFloat("width", 0.0f);
    data->height = skeleton.getFloat("height", 0.0f);
    Reader reader(*data, source, error_);
    // Stops at the first failure: slots look up their bones by name, so they are not tried when
    // the bones failed. The reader has already stored and logged the error.
    if (!reader.readBones(root.find("bones")) || !reader.readSlots(root.find("slots"))) {
        return nullptr;
    }
    // Skins need the slots, and weighted meshes the bone count, so both must be in place by now.
    // Events come before animations, which look them up by name.
    reader.readSkins(root.find("skins"));
    reader.readEvents(root.find("events"));
    reader.readAnimations(root.find("animations"));
    return data;
}

// An empty file is reported like a missing one, since both arrive as empty text. The path serves
// as the source in messages and becomes the data's name.
std::shared_ptr<SkeletonData> SkeletonJson::readSkeletonDataFile(const std::string& file) {
    const std::string text = FileUtils::getInstance()->getStringFromFile(file);
    if (text.empty()) {
        error_ = file + ": the skeleton file is missing or empty";
        logError("skeleton", "%s", error_.c_str());
        return nullptr;
    }
    return readSkeletonData(text, file);
}

}  // namespace engine
