#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/RenderTypes.h"
#include "engine/scene/Node.h"
#include "engine/skeleton/AnimationState.h"

namespace engine {

/// A node that shows a posed skeleton and plays its animations. Skeleton space is the node's own space (points,
/// y up, the skeleton's origin at the node's origin). Every frame (scheduled update) it advances its animation
/// state by dt x its time scale, poses the skeleton and works out the bone world transforms; drawing queues each
/// run of slots that share a page texture and blend mode as one triangle command, so skeletons that share an atlas
/// page batch into one draw call.
class SkeletonAnimation : public Node {
public:
    /// Null when data is null.
    static SkeletonAnimation* createWithData(std::shared_ptr<const SkeletonData> data);

    Skeleton& getSkeleton() { return *skeleton_; }
    const Skeleton& getSkeleton() const { return *skeleton_; }
    AnimationState& getState() { return *state_; }
    const std::shared_ptr<const SkeletonData>& getSkeletonData() const { return data_; }

    /// By animation name; null (with an error line) for an unknown name.
    TrackEntry* setAnimation(int track, const std::string& name, bool loop);
    TrackEntry* addAnimation(int track, const std::string& name, bool loop, float delay);
    void setMix(const std::string& from, const std::string& to, float duration);
    /// Multiplies every dt given to the animation state (negative plays backwards).
    void setTimeScale(float scale) { timeScale_ = scale; }
    float getTimeScale() const { return timeScale_; }
    /// Poses the skeleton from the current animation times without advancing them.
    void refreshPose();

    /// The attachment rectangle of everything shown, in node space (empty when nothing shows).
    Rect getSkeletonBounds() const;

    void update(float dt) override;
    void draw(DrawContext& context, const AffineTransform& world, bool worldChanged) override;
    void onEnter() override;

protected:
    SkeletonAnimation() = default;
    bool initWithData(std::shared_ptr<const SkeletonData> data);
    /// Every event of the animation state, after the state's own listeners.
    virtual void onAnimationStateEvent(AnimationEventType type, TrackEntry* entry, const SkeletonEvent* event);

private:
    std::shared_ptr<const SkeletonData> data_;
    std::unique_ptr<Skeleton> skeleton_;
    std::unique_ptr<AnimationState> state_;
    float timeScale_ = 1.0f;
    // Scratch buffers reused from frame to frame.
    std::vector<float> world_;
    std::vector<Vertex> vertices_;
    std::vector<uint16_t> indices_;
};

}  // namespace engine
