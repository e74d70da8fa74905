#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/platform/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "framework/skeleton/KZSkeletonData.h"
#include "framework/touch/KZBase.h"

namespace framework {

/// The framework's skeleton node: the engine's skeleton node with the touch model. Adds animation control by name
/// (also backwards), cross-fades, pause and resume, slot pictures replaced from a file or a texture, slot fades,
/// slot and bone positions, and nodes that follow a bone every frame. Colour and opacity cascade. Main thread.
///
/// Positions are in the node's space (points) unless named "world" (screen space); slot opacities are 0..255.
class KZSkeletonAnimation : public engine::SkeletonAnimation, public KZBase {
public:
    /// Shares the cache entry and keeps a reference to it. Null for null data.
    static KZSkeletonAnimation* createWithData(KZSkeletonData* data);
    /// Shares the parsed data without a reference to any cache entry. Null for null data.
    static KZSkeletonAnimation* createWithData(std::shared_ptr<const engine::SkeletonData> data);
    /// Through the skeleton-data cache; the scale is not applied. Null when the files do not parse.
    static KZSkeletonAnimation* createWithFile(const std::string& file, const std::string& atlasFile, float scale);
    /// name + ".json" with name + ".atlas".
    static KZSkeletonAnimation* createWithFile(const std::string& name, float scale);
    /// Parses the skeleton file itself against an atlas already loaded (not cached).
    static KZSkeletonAnimation* createWithFile(const std::string& file, std::shared_ptr<engine::SkeletonAtlas> atlas,
                                               float scale);

    /// What a layout reader needs to make a skeleton node: (skeleton file, atlas file) -> node or null; the node
    /// records both names. Install it as the readers' skeleton factory in one line.
    static std::function<engine::Node*(const std::string& file, const std::string& atlasFile)> layoutFactory();

    bool isOwnsSkeletonData() const { return ownsSkeletonData_; }
    KZSkeletonData* getKZSkeletonData() const { return skeletonData_.get(); }
    void setSkeletonDataFile(const std::string& file) { skeletonDataFile_ = file; }
    void setAtlasFile(const std::string& file) { atlasFile_ = file; }
    const std::string& getSkeletonDataFile() const { return skeletonDataFile_; }
    const std::string& getAtlasFile() const { return atlasFile_; }

    // -- animation control --------------------------------------------------------------------------------------
    /// Replaces what plays on the track (a negative time scale is made positive first). Null for an unknown name.
    engine::TrackEntry* playAnimation(const std::string& name, bool loop, int track = 0);
    /// Queued after the track's current animation; delay in seconds (<= 0: that long before its end).
    engine::TrackEntry* addAnimation(const std::string& name, bool loop, int track = 0, float delay = 0.0f);
    void stopAnimation(int track);
    void stopAllAnimation();
    /// Plays the animation on track 0 from its end towards its start (time scale -1).
    engine::TrackEntry* playAnimationReverse(const std::string& name, bool loop);
    bool isSkeletonAniCompleted(int track) const;
    bool isAnimationLoop(int track) const;
    /// The current entry's animation name, or "".
    std::string getPlayingAnimationName(int track) const;
    /// The animation that last started on the track, or "".
    std::string getAnimationName(int track) const;
    const engine::Animation* getAnimation(const std::string& name) const;
    const engine::EventData* getEvent(const std::string& name) const;
    /// Seconds of the first key of the event (with that string value when `text` is not empty) in the animation's
    /// event timelines (all when timelineIndex is -1); -1 when absent.
    float getAnimationEventTime(const std::string& animation, const std::string& event, const std::string& text = "",
                                int timelineIndex = -1) const;
    void setAnimationMix(const std::string& from, const std::string& to, float duration);
    /// The same cross-fade for every ordered pair of distinct names.
    void setAnimationMix(const std::vector<std::string>& names, float duration);
    void pauseAllAnimation() { setTimeScale(0.0f); }
    void resumeAllAnimation(float timeScale = 1.0f) { setTimeScale(timeScale); }
    void pauseAnimation(engine::TrackEntry* entry);
    void resumeAnimation(engine::TrackEntry* entry, float timeScale = 1.0f);
    void seekAnimation(engine::TrackEntry* entry, float time);

    // -- slots and bones ----------------------------------------------------------------------------------------
    /// Shows the image file (looked up in the slot-texture registry, else the texture cache) on the slot in place
    /// of its picture, placed like the slot's setup attachment. `flipped` turns it upside down.
    void setSlotTexture(const std::string& slot, const std::string& file, const std::string& format = "RGBA8888",
                        bool flipped = false);
    void setSlotTexture(const std::string& slot, engine::Texture2D* texture, bool flipped = false);
    /// Drops this node's picture on the slot and leaves the slot empty.
    void clearSlotTexture(const std::string& slot);
    /// Drops this node's picture on the slot when the slot shows it.
    void disposeSlotAttachment(const std::string& slot);
    /// Writes the image into the attachment's region of its page texture (null image: transparent). The attachment
    /// named, else the slot's current or setup one. False when nothing was found.
    bool setSlotAttachmentTexture(const std::string& slot, const std::string& attachment, const engine::Image* image);
    bool setSlotAttachmentTexture(const std::string& slot, const std::string& attachment, const std::string& file);
    /// Number of pictures this node made with setSlotTexture.
    size_t getReplacedAttachmentCount() const { return replacedAttachments_.size(); }

    void setSlotOpacity(const std::string& slot, uint8_t opacity);
    /// 255 for a missing slot.
    uint8_t getSlotOpacity(const std::string& slot) const;
    /// Fades the slot's alpha to opacity over duration seconds (advanced by the node's update).
    void slotFadeTo(const std::string& slot, float duration, uint8_t opacity);
    void slotFadeIn(const std::string& slot, float duration) { slotFadeTo(slot, duration, 255); }
    void slotFadeOut(const std::string& slot, float duration) { slotFadeTo(slot, duration, 0); }
    void stopSlotFadeTo(const std::string& slot);
    void clearSlotFadeTo() { slotFades_.clear(); }
    size_t getSlotFadeCount() const { return slotFades_.size(); }

    /// The slot's bone / the bone: world position plus the root bone's, in node space (zero when missing).
    engine::Vec2 getSlotPosition(const std::string& slot) const;
    engine::Vec2 getBonePosition(const std::string& bone) const;
    engine::Vec2 getSlotWorldPosition(const std::string& slot) const;
    engine::Vec2 getBoneWorldPosition(const std::string& bone) const;
    /// Where the slot's bone sits inside its current attachment's rectangle (fractions; (0.5, 0.5) when none).
    engine::Vec2 getSlotAnchorPoint(const std::string& slot) const;
    /// The slot's current attachment: anchor as above, centre in node space, size in points and rotation in
    /// degrees (clockwise). False when the slot or attachment is missing.
    bool getSlotInfo(const std::string& slot, engine::Vec2* anchor, engine::Vec2* position, engine::Size* size,
                     float* rotation) const;

    /// Every frame the node goes to the bone (plus offset, node space), optionally turning and scaling with it.
    void bindNodeToBone(engine::Node* node, const std::string& bone, engine::Vec2 offset = engine::Vec2(),
                        bool followRotation = false, float rotationOffset = 0.0f, bool followScale = false,
                        float scale = 1.0f);
    /// The same for the centre of a slot's attachment; false when the slot or attachment is missing.
    bool bindNodeToSlotAttachment(engine::Node* node, const std::string& slot, const std::string& attachment,
                                  bool followRotation = false, bool followScale = false,
                                  engine::Vec2 offset = engine::Vec2(), float rotationOffset = 0.0f,
                                  float scale = 1.0f);
    void removeBindNode(engine::Node* node);

    /// Hit rectangle in node space around the anchor: (-w * anchor x, -h * anchor y, w, h).
    void setTouchAbleSize(const engine::Size& size);

    // -- node and KZBase ----------------------------------------------------------------------------------------
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    /// The skeleton's shown attachments through the node-to-parent transform.
    engine::Rect getBoundingBox() const;
    void loadSpriteTexture(bool) override {}
    void unloadSpriteTexture() override {}
    void loadSpriteTextureAddSuffix(const char*, const char*, bool) override {}
    void loadSpriteTextureRemoveSuffix(const char*, bool) override {}
    engine::Size getContentScaleSize() override;
    engine::Rect getContentRectInWorld() override;
    engine::Rect getContentRectInNode() override;
    KZBase* clone(bool copyTouchSettings, bool clonePlainChildren) override;
    KZSkeletonAnimation* cloneWithSkeletonData(bool copyProperties, bool copyTouchSettings);
    bool containsTouchLocation(engine::Touch* touch) override;

protected:
    KZSkeletonAnimation();
    ~KZSkeletonAnimation() override;
    void onAnimationStateEvent(engine::AnimationEventType type, engine::TrackEntry* entry,
                               const engine::SkeletonEvent* event) override;

private:
    struct ReplacedAttachment {
        std::shared_ptr<engine::SkeletonAtlas> atlas;
        std::unique_ptr<engine::Attachment> attachment;
    };
    struct BoundNode {
        engine::RefPtr<engine::Node> node;
        int bone = -1;
        const engine::Attachment* attachment = nullptr;  // for a slot binding
        engine::Vec2 offset;
        bool followRotation = false;
        float rotationOffset = 0.0f;
        bool followScale = false;
        float scale = 1.0f;
    };
    struct SlotFade {
        int slot = -1;
        float speed = 0.0f;
        float target = 0.0f;
    };

    static KZSkeletonAnimation* make(std::shared_ptr<const engine::SkeletonData> data);
    engine::Slot* slotNamed(const std::string& name);
    const engine::Slot* slotNamed(const std::string& name) const;
    /// The attachment named in the slot's setup data, else the slot's current one.
    const engine::Attachment* setupAttachment(int slot) const;
    engine::Vec2 rootWorld() const;
    void updateBoundNodes();
    void updateSlotFades(float dt);
    void copyLookTo(KZSkeletonAnimation* target, bool properties, bool copyTouchSettings);

    bool ownsSkeletonData_ = true;
    engine::RefPtr<KZSkeletonData> skeletonData_;
    std::vector<ReplacedAttachment> replacedAttachments_;
    std::vector<BoundNode> boundNodes_;
    std::vector<SlotFade> slotFades_;
    std::map<int, std::string> startedAnimations_;
    std::string skeletonDataFile_;
    std::string atlasFile_;
};

}  // namespace framework
