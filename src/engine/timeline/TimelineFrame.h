#pragma once

#include <string>
#include <vector>

#include "engine/actions/Tween.h"
#include "engine/base/Colors.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

namespace engine {

class Node;
class TimelineTrack;

/// One key frame of a track. Entering a frame (the play reaching or passing its index) sets its value on the
/// track's node; between this frame and the next, with tween on, the value is interpolated along this frame's
/// easing. Frame indices count 1/60 s frames.
class TimelineFrame : public Ref {
public:
    int frameIndex = 0;
    bool tween = true;
    tween::EaseType easing = tween::EaseType::Linear;
    /// Points of a custom curve (easing Custom), x, y pairs.
    std::vector<float> easingParams;

    /// A fresh copy of the frame's value and common settings (not bound to a node).
    virtual TimelineFrame* clone() const = 0;
    /// The play reached this frame; `currentFrameIndex` is the frame the play stands on (it may have jumped past).
    virtual void onEnter(TimelineFrame* next, int currentFrameIndex) = 0;
    /// Between this frame and `next`: `percent` is the eased share of the way (0..1). Discrete kinds do nothing.
    virtual void apply(TimelineFrame* next, float percent);

    Node* getNode() const;
    TimelineTrack* getTrack() const { return track_; }

protected:
    void copyCommon(const TimelineFrame& from);

private:
    friend class TimelineTrack;
    TimelineTrack* track_ = nullptr;
};

/// Defines a frame kind holding one value: Name{Frame}, with `value` and the node operation to set it.
#define ENGINE_TIMELINE_VALUE_FRAME(Name, Type)                            \
    class Name : public TimelineFrame {                                    \
    public:                                                                \
        static Name* create(Type v = Type{});                              \
        Type value{};                                                      \
        Name* clone() const override;                                      \
        void onEnter(TimelineFrame* next, int currentFrameIndex) override; \
        void apply(TimelineFrame* next, float percent) override;           \
    }

ENGINE_TIMELINE_VALUE_FRAME(VisibleFrame, bool);
ENGINE_TIMELINE_VALUE_FRAME(PositionFrame, Vec2);
/// Scale x and y.
ENGINE_TIMELINE_VALUE_FRAME(ScaleFrame, Vec2);
/// Rotation skew x and y, degrees.
ENGINE_TIMELINE_VALUE_FRAME(RotationSkewFrame, Vec2);
ENGINE_TIMELINE_VALUE_FRAME(ColorFrame, Color3B);
ENGINE_TIMELINE_VALUE_FRAME(AlphaFrame, int);
ENGINE_TIMELINE_VALUE_FRAME(AnchorPointFrame, Vec2);
ENGINE_TIMELINE_VALUE_FRAME(ZOrderFrame, int);
/// A texture file or sprite-frame name shown by a sprite node.
ENGINE_TIMELINE_VALUE_FRAME(TextureFrame, std::string);
/// Tells the timeline's frame-event callback its text when entered.
ENGINE_TIMELINE_VALUE_FRAME(EventFrame, std::string);

#undef ENGINE_TIMELINE_VALUE_FRAME

/// Starts the animation of a nested layout: what that means is the layout layer's business, so the base only
/// keeps the frame's data and does nothing on entering.
class InnerActionFrame : public TimelineFrame {
public:
    static InnerActionFrame* create();
    /// 0 loop, 1 play once, 2 single frame.
    int innerActionType = 0;
    int singleFrameIndex = 0;
    int startFrameIndex = 0;
    int endFrameIndex = 0;
    bool enterWithName = false;
    std::string animationName;

    InnerActionFrame* clone() const override;
    void onEnter(TimelineFrame* next, int currentFrameIndex) override;

protected:
    void copyInner(const InnerActionFrame& from);
};

}  // namespace engine
