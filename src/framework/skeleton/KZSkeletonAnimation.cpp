/*
 * Plays skeleton animations as a scene node and adds slot pictures, slot fades and nodes that
 * follow bones. The factories end in make(), which hands out an autoreleased node or null. Each
 * update first lets the engine advance the animation, then places the bound nodes from the
 * resulting bones, then moves the fades on. Replacement pictures are owned by a list in the node
 * while the slots hold plain pointers into it, so the two must change together. Position, touch
 * and clone methods read the same skeleton and share its data instead of loading it again where
 * they can.
 */
#include "framework/skeleton/KZSkeletonAnimation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"
#include "engine/skeleton/SkeletonJson.h"

namespace framework {

using engine::Attachment;
using engine::Bone;
using engine::Node;
using engine::Rect;
using engine::Size;
using engine::Slot;
using engine::TrackEntry;
using engine::Vec2;

namespace {

constexpr const char* kTag = "KZUtils";
// The one key under which the texture overload of setSlotTexture registers its picture; it is
// taken out again before that call returns.
constexpr const char* kSlotTextureKey = "_slotTextureKey_";
// Must equal the region name written into the atlas text in setSlotTexture, or findRegion() there
// finds nothing.
constexpr const char* kReplacedName = "kzattachment";

// The sum starts with the node itself, not with its parent. Nested rotations of 10 and 20 degrees
// give 30, and a null node gives 0.
float ancestorsRotation(const Node* node) {
    float sum = 0.0f;
    for (; node != nullptr; node = node->getParent()) {
        sum += node->getRotationSkewX();
    }
    return sum;
}

// Also includes the node itself. The axes are multiplied separately, so a rotation between two
// levels does not mix x and y: scales 2 and 0.5 along the chain give 1.
Vec2 ancestorsScale(const Node* node) {
    Vec2 product(1.0f, 1.0f);
    for (; node != nullptr; node = node->getParent()) {
        product.x *= node->getScaleX();
        product.y *= node->getScaleY();
    }
    return product;
}

}  // namespace

KZSkeletonAnimation::KZSkeletonAnimation() : KZBase(this) {}

KZSkeletonAnimation::~KZSkeletonAnimation() = default;

// The common end of the factories. A node that fails to initialise is deleted directly because it
// has not been given to the autorelease pool yet.
KZSkeletonAnimation* KZSkeletonAnimation::make(std::shared_ptr<const engine::SkeletonData> data) {
    if (!data) {
        return nullptr;
    }
    auto* node = new KZSkeletonAnimation();
    if (!node->initWithData(std::move(data))) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

KZSkeletonAnimation* KZSkeletonAnimation::createWithData(KZSkeletonData* data) {
    if (data == nullptr) {
        return nullptr;
    }
    // Done before the node is built, so that the textures are ready when it first uses the data.
    data->prepareTextures();
    KZSkeletonAnimation* node = make(data->getData());
    if (node != nullptr) {
        // Kept so that clone() can build the copy from the same KZSkeletonData.
        node->skeletonData_ = data;
        node->ownsSkeletonData_ = false;
    }
    return node;
}

KZSkeletonAnimation* KZSkeletonAnimation::createWithData(std::shared_ptr<const engine::SkeletonData> data) {
    KZSkeletonAnimation* node = make(std::move(data));
    if (node != nullptr) {
        node->ownsSkeletonData_ = false;
    }
    return node;
}

KZSkeletonAnimation* KZSkeletonAnimation::createWithFile(const std::string& file, const std::string& atlasFile, float) {
    // The data comes from the shared cache. When the cache gives null, createWithData passes it on
    // and no file names are recorded.
    KZSkeletonAnimation* node = createWithData(KZSkeletonDataCache::getInstance()->addSkeletonData(file, atlasFile));
    if (node != nullptr) {
        node->skeletonDataFile_ = file;
        node->atlasFile_ = atlasFile;
    }
    return node;
}

KZSkeletonAnimation* KZSkeletonAnimation::createWithFile(const std::string& name, float scale) {
    return createWithFile(name + ".json", name + ".atlas", scale);
}

KZSkeletonAnimation* KZSkeletonAnimation::createWithFile(const std::string& file,
                                                         std::shared_ptr<engine::SkeletonAtlas> atlas, float) {
    if (!atlas) {
        engine::logDebug(kTag, "create spine atlas failed: %s, %s", file.c_str(), "");
        return nullptr;
    }
    engine::SkeletonJson json(std::move(atlas));
    std::shared_ptr<engine::SkeletonData> data = json.readSkeletonDataFile(file);
    if (!data) {
        engine::logDebug(kTag, "create spine read skeleton data file error: %s, %s, %s", json.getError().c_str(),
                         file.c_str(), "");
        return nullptr;
    }
    KZSkeletonAnimation* node = make(std::move(data));
    if (node != nullptr) {
        // Only the skeleton file is recorded, since an atlas passed in as an object has no path
        // here. clone() of such a node therefore goes through the already loaded skeleton data.
        node->skeletonDataFile_ = file;
    }
    return node;
}

std::function<Node*(const std::string&, const std::string&)> KZSkeletonAnimation::layoutFactory() {
    return [](const std::string& file, const std::string& atlasFile) -> Node* {
        return createWithFile(file, atlasFile, 1.0f);
    };
}

// -- animation control ---------------------------------------------------------------------------------------

TrackEntry* KZSkeletonAnimation::playAnimation(const std::string& name, bool loop, int track) {
    // playAnimationReverse leaves the node's time scale at -1, so a forward start has to turn the
    // sign back. The size is kept: -0.5 becomes 0.5. The scale belongs to the node, so it affects
    // the other tracks too.
    if (getTimeScale() < 0.0f) {
        setTimeScale(-getTimeScale());
    }
    return setAnimation(track, name, loop);
}

TrackEntry* KZSkeletonAnimation::addAnimation(const std::string& name, bool loop, int track, float delay) {
    return SkeletonAnimation::addAnimation(track, name, loop, delay);
}

void KZSkeletonAnimation::stopAnimation(int track) {
    getState().clearTrack(track);
}

void KZSkeletonAnimation::stopAllAnimation() {
    getState().clearTracks();
}

// Starts the animation forwards on track 0, winds it to just before its end in one update and then
// lets time run backwards. A one-shot animation of 2 seconds is wound to 1.99, a looping one to
// 19999.99. A missing animation returns early, before any winding.
TrackEntry* KZSkeletonAnimation::playAnimationReverse(const std::string& name, bool loop) {
    TrackEntry* entry = playAnimation(name, loop, 0);
    if (entry == nullptr || entry->animation == nullptr) {
        return entry;
    }
    // The winding step must run at normal speed, since playAnimation only corrects the sign and
    // may leave a scale such as 0.5.
    setTimeScale(1.0f);
    const float duration = entry->animation->duration;
    // A loop is wound far forward so that running backwards never reaches its start.
    update((loop ? duration * 10000.0f : duration) - 0.01f);
    setTimeScale(-1.0f);
    // Asked for again because the update above may have changed what the track holds.
    return getState().getCurrent(0);
}

// An empty track counts as completed. The loop flag is not looked at, so a looping entry also
// reports true once its track time has reached one duration.
bool KZSkeletonAnimation::isSkeletonAniCompleted(int track) const {
    const TrackEntry* entry = const_cast<KZSkeletonAnimation*>(this)->getState().getCurrent(track);
    return entry == nullptr || entry->animation == nullptr || entry->trackTime >= entry->animation->duration;
}

bool KZSkeletonAnimation::isAnimationLoop(int track) const {
    const engine::AnimationState& state = const_cast<KZSkeletonAnimation*>(this)->getState();
    // The range is checked before getCurrent(), so a track that was never used simply answers
    // false.
    if (track < 0 || track >= state.getTrackCount()) {
        return false;
    }
    const TrackEntry* entry = state.getCurrent(track);
    return entry != nullptr && entry->loop;
}

std::string KZSkeletonAnimation::getPlayingAnimationName(int track) const {
    const TrackEntry* entry = const_cast<KZSkeletonAnimation*>(this)->getState().getCurrent(track);
    return entry != nullptr && entry->animation != nullptr ? entry->animation->name : std::string();
}

// Gives the name recorded at the last Start event of the track, unlike getPlayingAnimationName,
// which asks for the current entry. stopAnimation does not remove the record, so the name can
// still be read after the track was cleared.
std::string KZSkeletonAnimation::getAnimationName(int track) const {
    auto it = startedAnimations_.find(track);
    return it == startedAnimations_.end() ? std::string() : it->second;
}

const engine::Animation* KZSkeletonAnimation::getAnimation(const std::string& name) const {
    return getSkeletonData()->findAnimation(name);
}

const engine::EventData* KZSkeletonAnimation::getEvent(const std::string& name) const {
    return getSkeletonData()->findEvent(name);
}

// Returns the time of the first matching key, in timeline order, or -1 when the animation or the
// event is not found. An empty `text` accepts any string value.
float KZSkeletonAnimation::getAnimationEventTime(const std::string& animation, const std::string& event,
                                                 const std::string& text, int timelineIndex) const {
    const engine::Animation* found = getAnimation(animation);
    if (found == nullptr) {
        return -1.0f;
    }
    for (size_t i = 0; i < found->timelines.size(); ++i) {
        // The index counts timelines of every type, not just event timelines. If timeline 3 is the
        // event timeline, the caller must pass 3, even when it is the only one; -1 searches them
        // all.
        if (timelineIndex != -1 && static_cast<int>(i) != timelineIndex) {
            continue;
        }
        const engine::Timeline& timeline = found->timelines[i];
        if (timeline.type != engine::TimelineType::Event) {
            continue;
        }
        // Events and times are parallel arrays, so the loop stops at the end of the shorter one.
        for (size_t k = 0; k < timeline.events.size() && k < timeline.times.size(); ++k) {
            const engine::SkeletonEvent& key = timeline.events[k];
            if (key.data != nullptr && key.data->name == event && (text.empty() || key.stringValue == text)) {
                return timeline.times[k];
            }
        }
    }
    return -1.0f;
}

void KZSkeletonAnimation::setAnimationMix(const std::string& from, const std::string& to, float duration) {
    setMix(from, to, duration);
}

// Sets the mix for both directions of each pair: the names a, b and c lead to six calls. Fewer
// than two different names set nothing.
void KZSkeletonAnimation::setAnimationMix(const std::vector<std::string>& names, float duration) {
    for (const std::string& from : names) {
        for (const std::string& to : names) {
            if (from != to) {
                setMix(from, to, duration);
            }
        }
    }
}

// Stops only this entry by its own time scale; the node's scale and the other tracks go on. The
// old value is not kept, which is why resumeAnimation takes the scale to go back to.
void KZSkeletonAnimation::pauseAnimation(TrackEntry* entry) {
    if (entry != nullptr) {
        entry->timeScale = 0.0f;
    }
}

void KZSkeletonAnimation::resumeAnimation(TrackEntry* entry, float timeScale) {
    if (entry != nullptr) {
        entry->timeScale = timeScale;
    }
}

// Moves the entry's clock and nothing else: no pose is applied by this call.
void KZSkeletonAnimation::seekAnimation(TrackEntry* entry, float time) {
    if (entry != nullptr) {
        entry->trackTime = time;
    }
}

void KZSkeletonAnimation::onAnimationStateEvent(engine::AnimationEventType type, TrackEntry* entry,
                                                const engine::SkeletonEvent* event) {
    // The base class is served first, for every event type; only Start events that carry an
    // animation are recorded below.
    SkeletonAnimation::onAnimationStateEvent(type, entry, event);
    if (type == engine::AnimationEventType::Start && entry != nullptr && entry->animation != nullptr) {
        startedAnimations_[entry->trackIndex] = entry->animation->name;
    }
}

// -- slots -----------------------------------------------------------------------------------------------------

Slot* KZSkeletonAnimation::slotNamed(const std::string& name) {
    return getSkeleton().findSlot(name);
}

const Slot* KZSkeletonAnimation::slotNamed(const std::string& name) const {
    return const_cast<KZSkeletonAnimation*>(this)->getSkeleton().findSlot(name);
}

// Finds the picture the slot has in its setup pose. When the setup names none, or the name is not
// found, whatever the slot shows now is returned, which may be null. The index must be valid, as
// it is not checked here.
const Attachment* KZSkeletonAnimation::setupAttachment(int slot) const {
    const engine::Skeleton& skeleton = getSkeleton();
    const Slot& s = skeleton.getSlots()[static_cast<size_t>(slot)];
    if (!s.data->attachmentName.empty()) {
        if (const Attachment* a = skeleton.getAttachment(slot, s.data->attachmentName)) {
            return a;
        }
    }
    return s.attachment;
}

// Drops the replacement picture the slot shows now, if it shows one. Replacements are recognised
// by comparing pointers with the slot's current attachment, so a slot showing a picture of the
// skeleton's own is left alone.
void KZSkeletonAnimation::disposeSlotAttachment(const std::string& slot) {
    const int index = getSkeleton().findSlotIndex(slot);
    if (index < 0) {
        return;
    }
    Slot& s = getSkeleton().getSlots()[static_cast<size_t>(index)];
    for (auto it = replacedAttachments_.begin(); it != replacedAttachments_.end(); ++it) {
        if (s.attachment == it->attachment.get()) {
            // The slot must not keep pointing at the freed picture: it gets its setup picture back.
            s.attachment = nullptr;
            // The slot was emptied before this frees the attachment because setupAttachment()
            // falls back to the slot's current pointer; otherwise it could hand back the freed
            // one.
            replacedAttachments_.erase(it);
            s.attachment = setupAttachment(index);
            return;
        }
    }
}

// Shows an image in the slot by writing a one-region atlas description in memory, parsing it, and
// hanging a new region attachment on the result. An unknown slot changes nothing.
void KZSkeletonAnimation::setSlotTexture(const std::string& slot, const std::string& file, const std::string& format,
                                         bool flipped) {
    const int index = getSkeleton().findSlotIndex(slot);
    if (index < 0) {
        return;
    }
    // Happens before the image is looked up, so when loading fails a slot that had a replacement
    // is left with its setup picture, not with the old replacement.
    disposeSlotAttachment(slot);
    // Registered textures win over files of the same name; this is how the texture overload passes
    // its picture in.
    engine::Texture2D* texture = KZSlotTextureRegistry::find(file);
    if (texture == nullptr) {
        texture = engine::TextureCache::getInstance()->addImage(file);
    }
    if (texture == nullptr) {
        engine::logDebug(kTag, "%s: %s", "setSlotTexture", ("no image " + file).c_str());
        return;
    }
    const float w = texture->getContentSize().width;
    const float h = texture->getContentSize().height;
    char line[160];
    // The page is named after `file` and holds a single region that starts at 0, 0 and covers the
    // whole image.
    std::string text = "\n" + file + "\nformat: " + format + "\n" +
                       "filter: Linear,Linear\nrepeat: none\nkzattachment\n  rotate: false\n  xy: 0, 0\n";
    std::snprintf(line, sizeof line, "  size: %f, %f\n", static_cast<double>(w), static_cast<double>(h));
    text += line;
    if (!flipped) {
        std::snprintf(line, sizeof line, "  orig: %f, %f\n", static_cast<double>(w), static_cast<double>(h));
        text += line;
        text += "  offset: 0, 0\n  index: -1\n";
    } else {
        // The flipped form has a negative original height and an offset of the same amount: a 64 x
        // 32 image gives orig 64, -32 and offset 0, -32.
        std::snprintf(line, sizeof line, "  orig: %f, %f\n", static_cast<double>(w), static_cast<double>(-h));
        text += line;
        std::snprintf(line, sizeof line, "  offset: 0, %f\n  index: -1\n", static_cast<double>(-h));
        text += line;
    }
    std::shared_ptr<engine::SkeletonAtlas> atlas =
        engine::SkeletonAtlas::parse(text, "", file, KZSlotTextureRegistry::loader());
    const engine::AtlasRegion* region = atlas ? atlas->findRegion(kReplacedName) : nullptr;
    if (region == nullptr) {
        engine::logDebug(kTag, "%s: %s", "setSlotTexture", ("no picture made of " + file).c_str());
        return;
    }
    auto attachment = std::make_unique<Attachment>();
    attachment->type = engine::AttachmentType::Region;
    attachment->name = kReplacedName;
    attachment->path = kReplacedName;
    attachment->width = w;
    attachment->height = h;
    // The new picture takes over the place, scale, rotation and size of the setup picture. A 64 x
    // 64 image put in a slot whose setup picture is 100 x 50 is therefore shown at 100 x 50; the
    // image's own size counts only when there is no setup picture.
    if (const Attachment* setup = setupAttachment(index)) {
        attachment->x = setup->x;
        attachment->y = setup->y;
        attachment->scaleX = setup->scaleX;
        attachment->scaleY = setup->scaleY;
        attachment->rotation = setup->rotation;
        attachment->width = setup->width;
        attachment->height = setup->height;
    }
    attachment->region = region;
    attachment->page = region->page;
    attachment->atlas = atlas.get();
    // Needs the region and the sizes, so it comes after all of them are set.
    attachment->updateFromRegion();
    getSkeleton().getSlots()[static_cast<size_t>(index)].attachment = attachment.get();
    // Moving the pointers does not move what they point to, so the address just given to the slot
    // stays valid. The atlas is kept beside the attachment because the attachment refers to it by
    // plain pointers.
    replacedAttachments_.push_back(ReplacedAttachment{std::move(atlas), std::move(attachment)});
}

// Lends the texture to the file overload under a fixed key. The registration lasts only for the
// call, as the next texture uses the same key.
void KZSkeletonAnimation::setSlotTexture(const std::string& slot, engine::Texture2D* texture, bool flipped) {
    if (texture == nullptr) {
        return;
    }
    KZSlotTextureRegistry::add(kSlotTextureKey, texture);
    setSlotTexture(slot, kSlotTextureKey, "RGBA8888", flipped);
    KZSlotTextureRegistry::remove(kSlotTextureKey);
}

// disposeSlotAttachment has to run first: it finds the replacement through the slot's current
// pointer and puts the setup picture back, which is then removed here. Emptying the slot first
// would leave the replacement in the list.
void KZSkeletonAnimation::clearSlotTexture(const std::string& slot) {
    disposeSlotAttachment(slot);
    if (Slot* s = slotNamed(slot)) {
        s->attachment = nullptr;
    }
}

// Overwrites the attachment's region inside the atlas page texture itself, so anything else drawn
// from that region of the texture changes as well. A null image clears the region to transparent.
// False means that no region or texture was found, or that the upload failed.
bool KZSkeletonAnimation::setSlotAttachmentTexture(const std::string& slot, const std::string& attachmentName,
                                                   const engine::Image* image) {
    const int index = getSkeleton().findSlotIndex(slot);
    if (index < 0) {
        return false;
    }
    const Attachment* attachment = nullptr;
    if (!attachmentName.empty()) {
        attachment = getSkeleton().getAttachment(index, attachmentName);
    } else {
        // Without a name, the picture shown now is used, and the setup picture when the slot is
        // empty.
        attachment = getSkeleton().getSlots()[static_cast<size_t>(index)].attachment;
        if (attachment == nullptr) {
            attachment = setupAttachment(index);
        }
    }
    if (attachment == nullptr || attachment->region == nullptr) {
        return false;
    }
    // An attachment made by setSlotTexture brings its own atlas, and its page number counts in
    // that one, not in the atlas of the skeleton data.
    const engine::SkeletonAtlas* atlas =
        attachment->atlas != nullptr ? attachment->atlas : getSkeletonData()->atlas.get();
    if (atlas == nullptr || attachment->page < 0 || static_cast<size_t>(attachment->page) >= atlas->getPages().size()) {
        return false;
    }
    engine::Texture2D* texture = atlas->getPages()[static_cast<size_t>(attachment->page)].texture.get();
    if (texture == nullptr) {
        return false;
    }
    const engine::AtlasRegion& r = *attachment->region;
    // A rotated region lies on its side in the page, so its stored width and height are swapped.
    const int packedW = static_cast<int>(r.rotate ? r.height : r.width);
    const int packedH = static_cast<int>(r.rotate ? r.width : r.height);
    if (packedW <= 0 || packedH <= 0) {
        return false;
    }
    // Starts fully transparent, so the parts of the region that a smaller image does not cover
    // lose their old pixels too.
    std::vector<uint8_t> pixels(static_cast<size_t>(packedW) * static_cast<size_t>(packedH) * 4, 0);
    if (image != nullptr && image->getData() != nullptr) {
        const int bpp = image->getBytesPerPixel();
        const bool premultiply = texture->hasPremultipliedAlpha() && image->hasAlpha();
        // The picture is placed at the region's top-left, cut to the region; a rotated region holds it turned
        // clockwise.
        const int pictureW = static_cast<int>(r.width);
        const int pictureH = static_cast<int>(r.height);
        for (int py = 0; py < std::min(pictureH, image->getHeight()); ++py) {
            for (int px = 0; px < std::min(pictureW, image->getWidth()); ++px) {
                const uint8_t* src =
                    image->getData() +
                    (static_cast<size_t>(py) * static_cast<size_t>(image->getWidth()) + static_cast<size_t>(px)) *
                        static_cast<size_t>(bpp);
                // For a rotated region 4 wide and 2 high, stored as 2 x 4, picture pixel (0, 0)
                // goes to (1, 0), the top right, and (3, 1) goes to (0, 3), the bottom left.
                const int tx = r.rotate ? pictureH - 1 - py : px;
                const int ty = r.rotate ? px : py;
                uint8_t* dst = pixels.data() +
                               (static_cast<size_t>(ty) * static_cast<size_t>(packedW) + static_cast<size_t>(tx)) * 4;
                // Only four-byte pixels carry an alpha value here; the others are written as
                // opaque.
                const uint8_t a = bpp == 4 ? src[3] : 255;
                for (int c = 0; c < 3; ++c) {
                    // Adding 127 rounds to the nearest value instead of down: 200 at alpha 128 is
                    // 25727 / 255, which gives 100. It is done only for textures that expect
                    // premultiplied colours.
                    dst[c] = premultiply ? static_cast<uint8_t>((src[c] * a + 127) / 255) : src[c];
                }
                dst[3] = a;
            }
        }
    }
    return texture->updateRGBA(static_cast<int>(r.x), static_cast<int>(r.y), packedW, packedH, pixels.data());
}

bool KZSkeletonAnimation::setSlotAttachmentTexture(const std::string& slot, const std::string& attachment,
                                                   const std::string& file) {
    engine::Image image;
    if (!image.initWithImageFile(file)) {
        engine::logDebug(kTag, "%s: %s", "setSlotAttachmentTexture", ("no image " + file).c_str());
        return false;
    }
    return setSlotAttachmentTexture(slot, attachment, &image);
}

void KZSkeletonAnimation::setSlotOpacity(const std::string& slot, uint8_t opacity) {
    if (Slot* s = slotNamed(slot)) {
        s->color.a = static_cast<float>(opacity) / 255.0f;
    }
}

// An unknown slot reads as fully opaque. The alpha is limited to 0..1 before the conversion and
// the fraction is cut off, so 0.5 gives 127.
uint8_t KZSkeletonAnimation::getSlotOpacity(const std::string& slot) const {
    const Slot* s = slotNamed(slot);
    if (s == nullptr) {
        return 255;
    }
    return static_cast<uint8_t>(std::clamp(s->color.a, 0.0f, 1.0f) * 255.0f);
}

void KZSkeletonAnimation::slotFadeTo(const std::string& slot, float duration, uint8_t opacity) {
    const int index = getSkeleton().findSlotIndex(slot);
    // Written as a negation so that a NaN duration is refused along with zero and negative ones;
    // the speed below divides by it.
    if (index < 0 || !(duration > 0.0f)) {
        return;
    }
    if (getSlotOpacity(slot) == opacity) {
        return;
    }
    // Keeps one fade per slot. Two at once would add both speeds to the same alpha.
    stopSlotFadeTo(slot);
    const float current = getSkeleton().getSlots()[static_cast<size_t>(index)].color.a;
    const float target = static_cast<float>(opacity) / 255.0f;
    // The speed is signed and in alpha per second: from 1.0 to opacity 51, which is 0.2, in 2
    // seconds gives -0.4.
    slotFades_.push_back(SlotFade{index, (target - current) / duration, target});
}

void KZSkeletonAnimation::stopSlotFadeTo(const std::string& slot) {
    const int index = getSkeleton().findSlotIndex(slot);
    slotFades_.erase(std::remove_if(slotFades_.begin(), slotFades_.end(),
                                    [index](const SlotFade& fade) { return fade.slot == index; }),
                     slotFades_.end());
}

// Moves each fade by its speed and removes it once the target is reached or passed. The sign of
// the speed tells on which side the target lies.
void KZSkeletonAnimation::updateSlotFades(float dt) {
    std::vector<Slot>& slots = getSkeleton().getSlots();
    for (auto it = slotFades_.begin(); it != slotFades_.end();) {
        float& alpha = slots[static_cast<size_t>(it->slot)].color.a;
        alpha += it->speed * dt;
        if ((it->speed >= 0.0f && alpha >= it->target) || (it->speed < 0.0f && alpha <= it->target)) {
            // Sets the exact target, so a long frame cannot overshoot: at 0.3 with speed -0.4, a
            // step of 0.5 seconds would give 0.1 and ends at 0.2 instead.
            alpha = it->target;
            it = slotFades_.erase(it);
        } else {
            ++it;
        }
    }
}

// -- positions ---------------------------------------------------------------------------------------------------

Vec2 KZSkeletonAnimation::rootWorld() const {
    const Bone* root = const_cast<KZSkeletonAnimation*>(this)->getSkeleton().findBone("root");
    return root != nullptr ? Vec2(root->worldX, root->worldY) : Vec2();
}

// An unknown bone gives (0, 0), which cannot be told apart from a bone at the origin. The root
// position is added here in the same way as in getSlotPosition and updateBoundNodes, so the three
// have to stay in step.
Vec2 KZSkeletonAnimation::getBonePosition(const std::string& bone) const {
    const Bone* b = const_cast<KZSkeletonAnimation*>(this)->getSkeleton().findBone(bone);
    if (b == nullptr) {
        return Vec2();
    }
    const Vec2 root = rootWorld();
    return Vec2(b->worldX + root.x, b->worldY + root.y);
}

// This is the place of the slot's bone; the attachment's own offset is not part of it. getSlotInfo
// gives the attachment's position.
Vec2 KZSkeletonAnimation::getSlotPosition(const std::string& slot) const {
    const Slot* s = slotNamed(slot);
    if (s == nullptr) {
        return Vec2();
    }
    const Bone& b = getSkeleton().getBones()[static_cast<size_t>(s->bone)];
    const Vec2 root = rootWorld();
    return Vec2(b.worldX + root.x, b.worldY + root.y);
}

Vec2 KZSkeletonAnimation::getSlotWorldPosition(const std::string& slot) const {
    return convertToWorldSpace(getSlotPosition(slot));
}

Vec2 KZSkeletonAnimation::getBoneWorldPosition(const std::string& bone) const {
    return convertToWorldSpace(getBonePosition(bone));
}

// Expresses the bone's origin as an anchor point of the picture, whose x and y are the offset of
// its centre. A picture 100 wide with x = 20 and scale 1 gives 0.5 - 0.2 = 0.3. Values outside
// 0..1 are possible when the bone lies outside the picture.
Vec2 KZSkeletonAnimation::getSlotAnchorPoint(const std::string& slot) const {
    const Slot* s = slotNamed(slot);
    if (s == nullptr || s->attachment == nullptr) {
        return Vec2(0.5f, 0.5f);
    }
    const Attachment& a = *s->attachment;
    // Avoids a division by zero; a picture without extent gets the centre.
    if (a.width * a.scaleX == 0.0f || a.height * a.scaleY == 0.0f) {
        return Vec2(0.5f, 0.5f);
    }
    return Vec2(0.5f - a.x / (a.width * a.scaleX), 0.5f - a.y / (a.height * a.scaleY));
}

bool KZSkeletonAnimation::getSlotInfo(const std::string& slot, Vec2* anchor, Vec2* position, Size* size,
                                      float* rotation) const {
    const Slot* s = slotNamed(slot);
    if (s == nullptr || s->attachment == nullptr) {
        return false;
    }
    const Attachment& a = *s->attachment;
    const Bone& b = getSkeleton().getBones()[static_cast<size_t>(s->bone)];
    // Each output may be null when the caller does not need it. After a false return none of them
    // has been written.
    if (anchor != nullptr) {
        *anchor = getSlotAnchorPoint(slot);
    }
    if (position != nullptr) {
        float wx = 0.0f, wy = 0.0f;
        b.localToWorld(a.x, a.y, wx, wy);
        *position = Vec2(wx, wy);
    }
    if (size != nullptr) {
        *size = Size(a.width * a.scaleX * b.worldScaleX(), a.height * a.scaleY * b.worldScaleY());
    }
    if (rotation != nullptr) {
        // Skeleton angles turn counter-clockwise, node rotations clockwise.
        *rotation = -(b.worldRotationX() + a.rotation);
    }
    return true;
}

// -- bound nodes -------------------------------------------------------------------------------------------------

void KZSkeletonAnimation::bindNodeToBone(Node* node, const std::string& bone, Vec2 offset, bool followRotation,
                                         float rotationOffset, bool followScale, float scale) {
    const int index = getSkeletonData()->findBone(bone);
    if (node == nullptr || index < 0) {
        return;
    }
    // A node has at most one binding, so binding it again replaces the old one. The removal comes
    // after the checks, so a call with an unknown bone keeps the existing binding.
    removeBindNode(node);
    boundNodes_.push_back(BoundNode{node, index, nullptr, offset, followRotation, rotationOffset, followScale, scale});
}

// Looks the attachment up once and keeps it in the record. The node goes on following that
// attachment's offset, rotation and scale even while the slot shows another picture.
bool KZSkeletonAnimation::bindNodeToSlotAttachment(Node* node, const std::string& slot, const std::string& attachment,
                                                   bool followRotation, bool followScale, Vec2 offset,
                                                   float rotationOffset, float scale) {
    const int index = getSkeleton().findSlotIndex(slot);
    if (node == nullptr || index < 0) {
        return false;
    }
    const Attachment* found = getSkeleton().getAttachment(index, attachment);
    if (found == nullptr) {
        return false;
    }
    removeBindNode(node);
    const int bone = getSkeleton().getSlots()[static_cast<size_t>(index)].bone;
    boundNodes_.push_back(BoundNode{node, bone, found, offset, followRotation, rotationOffset, followScale, scale});
    return true;
}

void KZSkeletonAnimation::removeBindNode(Node* node) {
    boundNodes_.erase(std::remove_if(boundNodes_.begin(), boundNodes_.end(),
                                     [node](const BoundNode& bound) { return bound.node.get() == node; }),
                      boundNodes_.end());
}

// Carries each bone's place over to its bound node. The point goes from skeleton space to world
// space and from there into the space of the node's parent, so a bound node need not be a child of
// this one.
void KZSkeletonAnimation::updateBoundNodes() {
    if (boundNodes_.empty()) {
        return;
    }
    const engine::Skeleton& skeleton = getSkeleton();
    const Bone* root = const_cast<KZSkeletonAnimation*>(this)->getSkeleton().findBone("root");
    const float rootRotation = root != nullptr ? root->worldRotationX() : 0.0f;
    const float rootScaleX = root != nullptr ? root->worldScaleX() : 1.0f;
    const float rootScaleY = root != nullptr ? root->worldScaleY() : 1.0f;
    const Vec2 rootPoint = rootWorld();
    const float ownRotation = ancestorsRotation(this);
    const Vec2 ownScale = ancestorsScale(this);
    // A copy: a bound node's setters must not see the list change under them.
    const std::vector<BoundNode> bound = boundNodes_;
    for (const BoundNode& record : bound) {
        Node* parent = record.node->getParent();
        // A node without a parent is passed over but stays bound, and is placed by a later update
        // once it has been added somewhere.
        if (parent == nullptr) {
            continue;
        }
        const Bone& bone = skeleton.getBones()[static_cast<size_t>(record.bone)];
        float px = bone.worldX, py = bone.worldY;
        if (record.attachment != nullptr) {
            bone.localToWorld(record.attachment->x, record.attachment->y, px, py);
        }
        const Vec2 local(px + rootPoint.x + record.offset.x, py + rootPoint.y + record.offset.y);
        record.node->setPosition(parent->convertToNodeSpace(convertToWorldSpace(local)));
        if (record.followRotation) {
            // Adds this node's rotation chain and takes away the parent's, so that what the node
            // inherits is not counted twice; for a direct child the two cancel out. With an
            // unrotated root, no offset and a bone at 30 degrees, such a child gets -30, and an
            // attachment turned by 15 makes it -45.
            float rotation =
                -bone.worldRotationX() + rootRotation + record.rotationOffset + ownRotation - ancestorsRotation(parent);
            if (record.attachment != nullptr) {
                rotation -= record.attachment->rotation;
            }
            record.node->setRotation(rotation);
        }
        if (record.followScale) {
            const Vec2 parentScale = ancestorsScale(parent);
            // The parent's scale is divided out for the same reason: bone scale 2 with both chains
            // at 0.5, and the other factors at 1, gives 2.
            float sx = bone.worldScaleX() * rootScaleX * ownScale.x / parentScale.x * record.scale;
            float sy = bone.worldScaleY() * rootScaleY * ownScale.y / parentScale.y * record.scale;
            if (record.attachment != nullptr) {
                sx *= record.attachment->scaleX;
                sy *= record.attachment->scaleY;
            }
            record.node->setScaleX(sx);
            record.node->setScaleY(sy);
        }
    }
}

// -- node ----------------------------------------------------------------------------------------------------------

void KZSkeletonAnimation::onEnter() {
    doOnEnter();
    SkeletonAnimation::onEnter();
}

void KZSkeletonAnimation::onExit() {
    doOnExit();
    SkeletonAnimation::onExit();
}

// The base update goes first so that bound nodes follow this frame's pose, not the last one. A
// call with 0 still places them but leaves the fades where they are.
void KZSkeletonAnimation::update(float dt) {
    SkeletonAnimation::update(dt);
    updateBoundNodes();
    if (dt > 0.0f) {
        updateSlotFades(dt);
    }
}

// In the parent's space, as an upright box around the transformed skeleton bounds.
Rect KZSkeletonAnimation::getBoundingBox() const {
    return getNodeToParentTransform().apply(getSkeletonBounds());
}

// Takes the node's position and scale back out of the bounding box. With scale x -2 and position x
// 100, a box from 20 to 80 starts from its right edge: 80 - 100 = -20, negated 20, divided by 2
// gives x = 10, and the width 60 becomes 30.
Rect KZSkeletonAnimation::getContentRectInNode() {
    Rect box = getBoundingBox();
    const float sx = getScaleX();
    const float sy = getScaleY();
    // Under a negative scale the box's far edge is the one that becomes the origin once the
    // mirroring is undone, so the origin moves there before the sign changes.
    if (sx < 0.0f) {
        box.origin.x += box.size.width;
    }
    if (sy < 0.0f) {
        box.origin.y += box.size.height;
    }
    box.origin.x -= getPosition().x;
    box.origin.y -= getPosition().y;
    if (sx < 0.0f) {
        box.origin.x = -box.origin.x;
    }
    if (sy < 0.0f) {
        box.origin.y = -box.origin.y;
    }
    // A scale of 0 cannot be divided out; that axis keeps its unscaled values.
    if (sx != 0.0f) {
        box.origin.x /= std::fabs(sx);
        box.size.width /= std::fabs(sx);
    }
    if (sy != 0.0f) {
        box.origin.y /= std::fabs(sy);
        box.size.height /= std::fabs(sy);
    }
    return box;
}

Size KZSkeletonAnimation::getContentScaleSize() {
    return getBoundingBox().size;
}

Rect KZSkeletonAnimation::getContentRectInWorld() {
    const Node* parent = getParent();
    // Without a parent, the parent's space is taken as the world.
    return parent != nullptr ? parent->getNodeToWorldTransform().apply(getBoundingBox()) : getBoundingBox();
}

// A touch rectangle set by the caller takes precedence; otherwise the touch is brought into node
// space and tested against the skeleton's current bounds, which can change as it animates.
bool KZSkeletonAnimation::containsTouchLocation(engine::Touch* touch) {
    if (hasCustomizeTouchRect()) {
        return KZBase::containsTouchLocation(touch);
    }
    return getContentRectInNode().containsPoint(convertToNodeSpace(touch->getLocation()));
}

void KZSkeletonAnimation::setTouchAbleSize(const Size& size) {
    const Vec2 anchor = getAnchorPoint();
    // Lays the rectangle around the node's origin according to the anchor: 200 x 100 with anchor
    // (0.5, 0.5) starts at (-100, -50).
    setCustomizeTouchRect(Rect(-size.width * anchor.x, -size.height * anchor.y, size.width, size.height), true);
}

void KZSkeletonAnimation::copyLookTo(KZSkeletonAnimation* target, bool properties, bool copyTouchSettings) {
    // The file names are copied even when `properties` is false, as a node made from data alone
    // does not know them.
    target->skeletonDataFile_ = skeletonDataFile_;
    target->atlasFile_ = atlasFile_;
    if (properties) {
        copyProperties(this, target, copyTouchSettings);
        target->setOpacity(getOpacity());
        target->setColor(getColor());
    }
}

KZBase* KZSkeletonAnimation::clone(bool copyTouchSettings, bool clonePlainChildren) {
    KZSkeletonAnimation* copy = nullptr;
    // The held KZSkeletonData is preferred because the copy then holds it too and can be cloned in
    // the same way.
    if (skeletonData_) {
        copy = createWithData(skeletonData_.get());
    } else if (ownsSkeletonData_ && !atlasFile_.empty()) {
        copy = createWithFile(skeletonDataFile_, atlasFile_, 1.0f);
    }
    if (copy == nullptr) {
        // The last resort shares the loaded skeleton data directly, which also serves nodes that
        // were made from an atlas object.
        copy = createWithData(getSkeletonData());
    }
    if (copy == nullptr) {
        return nullptr;
    }
    copyLookTo(copy, true, copyTouchSettings);
    cloneSubNodes(this, copy, copyTouchSettings, clonePlainChildren);
    return copy;
}

// Unlike clone(), this always goes through the loaded skeleton data and does not call
// cloneSubNodes.
KZSkeletonAnimation* KZSkeletonAnimation::cloneWithSkeletonData(bool withProperties, bool copyTouchSettings) {
    KZSkeletonAnimation* copy = createWithData(getSkeletonData());
    if (copy != nullptr) {
        copyLookTo(copy, withProperties, copyTouchSettings);
    }
    return copy;
}

}  // namespace framework
