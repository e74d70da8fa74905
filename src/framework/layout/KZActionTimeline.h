#pragma once

#include <functional>
#include <string>

#include "engine/base/WeakPtr.h"
#include "engine/json/Json.h"
#include "engine/timeline/ActionTimeline.h"

namespace framework {

/// The key frame that starts a nested layout's own animation when the outer timeline lands on it (a play that
/// jumps past its index does not start it). Types: 0 loop, 1 play once, 2 show a single frame.
class KZInnerActionFrame : public engine::InnerActionFrame {
public:
    static KZInnerActionFrame* create();
    /// The range name that means the whole animation.
    static constexpr const char* kAllAnimation = "-- ALL --";

    KZInnerActionFrame* clone() const override;
    void onEnter(engine::TimelineFrame* next, int currentFrameIndex) override;
};

/// A layout's key-frame animation (tracks bound to nodes by their action tags, named ranges). A layout keeps one,
/// never runs it, and plays clones of it; a play is done once a non-looping run reached its end frame. Nodes of a
/// nested layout are never bound by the outer layout's tracks. With an animation target every track animates that
/// one node.
class KZActionTimeline : public engine::ActionTimeline {
public:
    static KZActionTimeline* create();
    /// Reads the animation of a 2.x layout's content object; null when it has none (or a duration below 1). Bad
    /// values are logged under `file` and skipped.
    static KZActionTimeline* createActionTimeline(const engine::JsonValue& content, const std::string& file = "");

    KZActionTimeline* clone() const override;
    bool isDone() const override;
    void startWithTarget(engine::Node* target) override;

    void setAnimationTarget(engine::Node* node) { animationTarget_ = node; }
    engine::Node* getAnimationTarget() const { return animationTarget_.get(); }
    /// Binds the tracks below `node` and shows frame 0, paused (the frame argument is not used).
    void gotoFrame(engine::Node* node, int frame);
    /// Stops every action of each node below `node` that this timeline animates.
    void stopAllNodeAction(engine::Node* node);
    /// Seconds of the whole animation (null or empty name) or of a named range; 0 for an unknown name.
    float getAnimationDuration(const char* name) const;
    /// Trims to one named range: tracks entirely outside it go, and with removeFrames the frames outside it too.
    /// An unknown name changes nothing.
    void removeOtherAnimationTimeline(const char* name, bool removeFrames);

    // Position key frames, over every track.
    void setPositionFrameRelative(engine::Node* node);
    void setPositionFrameOffset(const engine::Vec2& offset);
    void setPositionFrameOffset(const std::string& nodeName, const engine::Vec2& offset);
    void setFirstKeyframePosition();
    void setLastKeyframePosition(const engine::Vec2& position);
    void setKeyframePosition(int index, const engine::Vec2& position);

    using engine::ActionTimeline::foreachNodeDescendant;

protected:
    KZActionTimeline() = default;
    int actionTagOf(engine::Node* node) const override;
    bool enterChild(engine::Node* child) const override;
    void bindTracks(engine::Node* target) override;

private:
    engine::WeakPtr<engine::Node> animationTarget_;
};

}  // namespace framework
