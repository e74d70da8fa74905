/*
 * Puts the values of a timeline's key frames onto a scene node. A track drives it: onEnter is
 * called when the play reaches a key and sets the key's value outright, then apply may follow and
 * overwrite it with an eased mix of this key and the next. Frames find their node through the
 * track that holds them, so one that sits in no track, or whose node is gone, does nothing. Clones
 * take the value and the common settings but no track.
 */
#include "engine/timeline/TimelineFrame.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/timeline/ActionTimeline.h"
#include "engine/timeline/TimelineTrack.h"

namespace engine {

namespace {

// At p = 0 this is exactly a; 10 to 20 at p = 0.25 gives 12.5. A p outside 0 to 1 runs past the
// ends, so the byte-valued kinds clamp the result.
float lerp(float a, float b, float p) {
    return a + (b - a) * p;
}

template <typename T>
T* makeFrame() {
    T* frame = new T();
    frame->autorelease();
    return frame;
}

}  // namespace

void TimelineFrame::apply(TimelineFrame*, float) {}

Node* TimelineFrame::getNode() const {
    return track_ != nullptr ? track_->getNode() : nullptr;
}

// track_ is not copied, so a copy has no node until a track adds it.
void TimelineFrame::copyCommon(const TimelineFrame& from) {
    frameIndex = from.frameIndex;
    tween = from.tween;
    easing = from.easing;
    easingParams = from.easingParams;
}

// clone goes through create for the value and copyCommon for the rest, so a setting added to
// TimelineFrame must also be added to copyCommon or these clones will lose it.
#define ENGINE_TIMELINE_FRAME_BASICS(Name, Type) \
    Name* Name::create(Type v) {                 \
        Name* frame = makeFrame<Name>();         \
        frame->value = std::move(v);             \
        return frame;                            \
    }                                            \
    Name* Name::clone() const {                  \
        Name* frame = Name::create(value);       \
        frame->copyCommon(*this);                \
        return frame;                            \
    }

ENGINE_TIMELINE_FRAME_BASICS(VisibleFrame, bool)
ENGINE_TIMELINE_FRAME_BASICS(PositionFrame, Vec2)
ENGINE_TIMELINE_FRAME_BASICS(ScaleFrame, Vec2)
ENGINE_TIMELINE_FRAME_BASICS(RotationSkewFrame, Vec2)
ENGINE_TIMELINE_FRAME_BASICS(ColorFrame, Color3B)
ENGINE_TIMELINE_FRAME_BASICS(AlphaFrame, int)
ENGINE_TIMELINE_FRAME_BASICS(AnchorPointFrame, Vec2)
ENGINE_TIMELINE_FRAME_BASICS(ZOrderFrame, int)
ENGINE_TIMELINE_FRAME_BASICS(TextureFrame, std::string)
ENGINE_TIMELINE_FRAME_BASICS(EventFrame, std::string)

#undef ENGINE_TIMELINE_FRAME_BASICS

// --- visible, z order, anchor, texture, event: discrete ----------------------------------------------------------

void VisibleFrame::onEnter(TimelineFrame*, int) {
    if (Node* node = getNode()) {
        node->setVisible(value);
    }
}
void VisibleFrame::apply(TimelineFrame*, float) {}

void ZOrderFrame::onEnter(TimelineFrame*, int) {
    if (Node* node = getNode()) {
        node->setLocalZOrder(value);
    }
}
void ZOrderFrame::apply(TimelineFrame*, float) {}

void AnchorPointFrame::onEnter(TimelineFrame*, int) {
    if (Node* node = getNode()) {
        node->setAnchorPoint(value);
    }
}
void AnchorPointFrame::apply(TimelineFrame*, float) {}

void TextureFrame::onEnter(TimelineFrame*, int) {
    auto* sprite = dynamic_cast<Sprite*>(getNode());
    // An empty name, or a node that is no Sprite, leaves the picture as it was.
    if (sprite == nullptr || value.empty()) {
        return;
    }
    // The name is tried as a cached sprite frame first; only when the cache has none is it taken
    // as a texture file, so a frame name wins over a file of the same name.
    if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(value)) {
        sprite->setSpriteFrame(frame);
    } else {
        sprite->setTexture(value);
    }
}
void TextureFrame::apply(TimelineFrame*, float) {}

void EventFrame::onEnter(TimelineFrame*, int) {
    TimelineTrack* track = getTrack();
    if (track != nullptr && track->getTimeline() != nullptr) {
        track->getTimeline()->emitFrameEvent(this);
    }
}
void EventFrame::apply(TimelineFrame*, float) {}

// --- position, scale, rotation skew, colour, alpha: interpolated -----------------------------------------------

void PositionFrame::onEnter(TimelineFrame*, int) {
    if (Node* node = getNode()) {
        node->setPosition(value);
    }
}
// A next key of another kind fails the cast, and the node keeps the value it already has. The
// other interpolating kinds follow the same pattern.
void PositionFrame::apply(TimelineFrame* next, float p) {
    auto* to = dynamic_cast<PositionFrame*>(next);
    Node* node = getNode();
    if (to != nullptr && node != nullptr) {
        node->setPosition(Vec2(lerp(value.x, to->value.x, p), lerp(value.y, to->value.y, p)));
    }
}

void ScaleFrame::onEnter(TimelineFrame*, int) {
    if (Node* node = getNode()) {
        node->setScaleX(value.x);
        node->setScaleY(value.y);
    }
}
void ScaleFrame::apply(TimelineFrame* next, float p) {
    auto* to = dynamic_cast<ScaleFrame*>(next);
    Node* node = getNode();
    if (to != nullptr && node != nullptr) {
        node->setScaleX(lerp(value.x, to->value.x, p));
        node->setScaleY(lerp(value.y, to->value.y, p));
    }
}

void RotationSkewFrame::onEnter(TimelineFrame*, int) {
    if (Node* node = getNode()) {
        node->setRotationSkewX(value.x);
        node->setRotationSkewY(value.y);
    }
}
void RotationSkewFrame::apply(TimelineFrame* next, float p) {
    auto* to = dynamic_cast<RotationSkewFrame*>(next);
    Node* node = getNode();
    if (to != nullptr && node != nullptr) {
        node->setRotationSkewX(lerp(value.x, to->value.x, p));
        node->setRotationSkewY(lerp(value.y, to->value.y, p));
    }
}

void ColorFrame::onEnter(TimelineFrame*, int) {
    if (Node* node = getNode()) {
        node->setColor(value);
    }
}
void ColorFrame::apply(TimelineFrame* next, float p) {
    auto* to = dynamic_cast<ColorFrame*>(next);
    Node* node = getNode();
    if (to != nullptr && node != nullptr) {
        // Rounds to the nearest step and clamps before narrowing, since a result outside 0 to 255
        // would wrap in a uint8_t. From 0 to 255 at p = 0.5 the mix is 127.5, which becomes 128.
        auto channel = [p](uint8_t a, uint8_t b) {
            return static_cast<uint8_t>(std::clamp(std::lround(lerp(a, b, p)), 0L, 255L));
        };
        node->setColor(
            Color3B(channel(value.r, to->value.r), channel(value.g, to->value.g), channel(value.b, to->value.b)));
    }
}

void AlphaFrame::onEnter(TimelineFrame*, int) {
    if (Node* node = getNode()) {
        node->setOpacity(static_cast<uint8_t>(std::clamp(value, 0, 255)));
    }
}
void AlphaFrame::apply(TimelineFrame* next, float p) {
    auto* to = dynamic_cast<AlphaFrame*>(next);
    Node* node = getNode();
    if (to != nullptr && node != nullptr) {
        // value is a plain int and may lie outside 0 to 255, so the clamp comes after the mix:
        // from 0 to 510 at p = 0.5 gives 255, not 128.
        const long alpha = std::lround(lerp(static_cast<float>(value), static_cast<float>(to->value), p));
        node->setOpacity(static_cast<uint8_t>(std::clamp(alpha, 0L, 255L)));
    }
}

// --- inner action --------------------------------------------------------------------------------------------

InnerActionFrame* InnerActionFrame::create() {
    return makeFrame<InnerActionFrame>();
}

void InnerActionFrame::copyInner(const InnerActionFrame& from) {
    innerActionType = from.innerActionType;
    singleFrameIndex = from.singleFrameIndex;
    // Only the settings that choose the range in use are copied: the name, or the start and end
    // indices. The flag is written only when set, as a fresh frame already has it false.
    if (from.enterWithName) {
        enterWithName = true;
        animationName = from.animationName;
    } else {
        startFrameIndex = from.startFrameIndex;
        endFrameIndex = from.endFrameIndex;
    }
    copyCommon(from);
}

InnerActionFrame* InnerActionFrame::clone() const {
    InnerActionFrame* frame = InnerActionFrame::create();
    frame->copyInner(*this);
    return frame;
}

void InnerActionFrame::onEnter(TimelineFrame*, int) {}

}  // namespace engine
