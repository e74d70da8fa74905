/*
 * Builds a playable timeline from a layout's JSON and adapts the engine's timeline to layout
 * nodes. createActionTimeline reads the duration, speed, named ranges and tracks; keys that cannot
 * be used are dropped so that the rest still plays. Tracks act on nodes found by action tag, or
 * all on one chosen node, and a key on a nested layout runs a copy of that layout's own timeline.
 * The position methods edit key values in place, so their effect shows when the play next enters
 * or interpolates those keys.
 */
#include "framework/layout/KZActionTimeline.h"

#include <algorithm>
#include <cstdint>

#include "engine/platform/FileUtils.h"
#include "engine/scene/Node.h"
#include "framework/layout/KZLayerJson.h"
#include "framework/layout/detail/LayoutReader.h"
#include "framework/touch/KZBase.h"

namespace framework {

using engine::JsonValue;
using engine::Node;
using engine::TimelineFrame;
using engine::Vec2;

namespace {

constexpr float kFramesPerSecond = 60.0f;

Vec2 readXY(const detail::LayoutReader& in, const JsonValue& frame) {
    return Vec2(in.getFloatRound2(frame, "X", 0.0f), in.getFloatRound2(frame, "Y", 0.0f));
}

// Picks the frame kind from the property name and fills in only its value; index, tween and easing
// are set by readTimeline. An unknown property gives null, and the caller skips that key.
TimelineFrame* readFrame(const detail::LayoutReader& in, const std::string& property, const JsonValue& object) {
    if (property == "VisibleForFrame") {
        return engine::VisibleFrame::create(in.getBool(object, "Value", true));
    }
    if (property == "Position") {
        return engine::PositionFrame::create(readXY(in, object));
    }
    if (property == "Scale") {
        return engine::ScaleFrame::create(readXY(in, object));
    }
    if (property == "RotationSkew") {
        return engine::RotationSkewFrame::create(readXY(in, object));
    }
    if (property == "CColor") {
        return engine::ColorFrame::create(in.getColor(object, "Color"));
    }
    if (property == "FrameEvent") {
        const char* text = in.getString(object, "Value", "");
        return engine::EventFrame::create(text != nullptr ? text : "");
    }
    if (property == "FileData") {
        const JsonValue file = in.getObject(object, "TextureFile");
        const char* type = in.getString(file, "Type", nullptr);
        std::string value;
        // A Normal file is resolved to a full path. If checkedPath gives nothing or the file is
        // missing, value stays empty and TextureFrame then leaves the sprite unchanged.
        if (type != nullptr && std::string(type) == "Normal") {
            const std::string path = in.checkedPath(in.getString(file, "Path", nullptr), "texture");
            if (!path.empty()) {
                value = engine::FileUtils::getInstance()->fullPathForFilename(path);
                if (value.empty()) {
                    in.report("texture \"%s\" is missing", path.c_str());
                }
            }
        } else {
            const char* plist = in.getString(file, "Plist", nullptr);
            value = plist != nullptr ? plist : "";
        }
        return engine::TextureFrame::create(value);
    }
    if (property == "Alpha") {
        return engine::AlphaFrame::create(in.getByte(object, "Value", 255));
    }
    if (property == "AnchorPoint") {
        return engine::AnchorPointFrame::create(readXY(in, object));
    }
    if (property == "ZOrder") {
        return engine::ZOrderFrame::create(in.getInt(object, "Value", 0));
    }
    if (property == "ActionValue") {
        KZInnerActionFrame* frame = KZInnerActionFrame::create();
        const char* type = in.getString(object, "InnerActionType", nullptr);
        const std::string kind = type != nullptr ? type : "";
        // A missing or unknown type falls through to 2, the single frame.
        frame->innerActionType = kind == "LoopAction" ? 0 : kind == "NoLoopAction" ? 1 : 2;
        frame->singleFrameIndex = std::max(0, in.getInt(object, "SingleFrameIndex", 0));
        // The key is matched letter for letter, odd spelling included. Without it the name stands
        // for the whole nested timeline.
        const char* name = in.getString(object, "CurrentAniamtionName", KZInnerActionFrame::kAllAnimation);
        frame->animationName = name != nullptr ? name : KZInnerActionFrame::kAllAnimation;
        frame->enterWithName = true;
        return frame;
    }
    return nullptr;
}

void readFrameEasingData(const detail::LayoutReader& in, TimelineFrame* frame, const JsonValue& object) {
    const JsonValue easing = in.getObject(object, "EasingData");
    if (!easing) {
        return;
    }
    const int type = in.getInt(easing, "Type", 0);
    frame->easing = engine::tween::easeTypeFromInt(type);
    // The enum is cast back and compared: a number that easeTypeFromInt does not know comes back
    // different, which is how it is noticed here.
    if (static_cast<int>(frame->easing) != type) {
        in.report("easing type %d is unknown, linear used", type);
    }
    const JsonValue points = in.getArray(object, "Points");
    for (const JsonValue point : points) {
        frame->easingParams.push_back(in.getFloat(point, "X", 0.0f));
        frame->easingParams.push_back(in.getFloat(point, "Y", 0.0f));
    }
}

engine::TimelineTrack* readTimeline(const detail::LayoutReader& in, const JsonValue& object, int duration) {
    engine::TimelineTrack* track = engine::TimelineTrack::create();
    track->setActionTag(in.getInt(object, "ActionTag", 0));
    const char* property = in.getString(object, "Property", nullptr);
    if (property == nullptr) {
        return track;
    }
    const std::string kind(property);
    const JsonValue frames = in.getArray(object, "Frames");
    for (const JsonValue element : frames) {
        TimelineFrame* frame = readFrame(in, kind, element);
        if (frame == nullptr) {
            continue;
        }
        // The index is set before addFrame because the track sorts by it on insertion.
        frame->frameIndex = in.getInt(element, "FrameIndex", 0);
        if (frame->frameIndex < 0 || frame->frameIndex > duration) {
            in.report("key frame %d of \"%s\" lies outside the animation (0 to %d), dropped", frame->frameIndex,
                      property, duration);
            continue;
        }
        frame->tween = in.getBool(element, "Tween", true);
        readFrameEasingData(in, frame, element);
        track->addFrame(frame);
    }
    return track;
}

}  // namespace

// -- inner action frame ---------------------------------------------------------------------------------------

KZInnerActionFrame* KZInnerActionFrame::create() {
    auto* frame = new KZInnerActionFrame();
    frame->autorelease();
    return frame;
}

KZInnerActionFrame* KZInnerActionFrame::clone() const {
    KZInnerActionFrame* frame = create();
    frame->copyInner(*this);
    return frame;
}

void KZInnerActionFrame::onEnter(TimelineFrame*, int currentFrameIndex) {
    auto* layout = dynamic_cast<KZLayerJson*>(getNode());
    // Starts only when the play stands exactly on this key: key 10 entered while the play is
    // already on frame 11 does nothing.
    if (layout == nullptr || currentFrameIndex != frameIndex) {
        return;
    }
    KZActionTimeline* own = layout->getActionTimeline();
    if (own == nullptr) {
        return;
    }
    // A copy is run, so the layout's own timeline stays as it is and can be cloned again at the
    // next entry.
    KZActionTimeline* play = own->clone();
    play->setTag(KZLayerJson::kActionTag);
    layout->runAction(play);
    if (innerActionType == 2) {
        play->gotoFrameAndPause(singleFrameIndex);
        return;
    }
    int start = startFrameIndex;
    int end = endFrameIndex;
    if (enterWithName) {
        if (animationName == kAllAnimation) {
            start = 0;
            end = play->getDuration();
        } else if (play->hasAnimationInfo(animationName)) {
            const auto range = play->getAnimationInfo(animationName);
            start = range.start;
            end = range.end;
        }
    }
    // The inner play never outlasts the outer timeline.
    const engine::TimelineTrack* track = getTrack();
    const int outer = track != nullptr && track->getTimeline() != nullptr ? track->getTimeline()->getDuration() : 0;
    const int rest = outer - frameIndex;
    // With an outer duration of 100 and this key at 80, 20 frames remain; a range of 10 to 50
    // needs 40, so end becomes 30.
    if (rest - end + start < 0) {
        end = rest + start;
    }
    play->gotoFrameAndPlay(start, end, innerActionType == 0);
}

// -- timeline -------------------------------------------------------------------------------------------------

KZActionTimeline* KZActionTimeline::create() {
    auto* timeline = new KZActionTimeline();
    timeline->autorelease();
    return timeline;
}

// Returns null when there is no Animation object or the duration is below one frame, so callers
// must check. Bad speeds and ranges are reported and replaced instead of failing the load.
KZActionTimeline* KZActionTimeline::createActionTimeline(const JsonValue& content, const std::string& file) {
    detail::LayoutReader in;
    in.file = file;
    const JsonValue animation = in.getObject(content, "Animation");
    if (!animation) {
        return nullptr;
    }
    const int duration = in.getInt(animation, "Duration", 0);
    if (duration < 1) {
        return nullptr;
    }
    KZActionTimeline* timeline = create();
    timeline->setDuration(duration);
    float speed = in.getFloat(animation, "Speed", 1.0f);
    // Beyond this the play time leaves the float range within a few frames.
    constexpr float kMaxSpeed = 1000.0f;
    // The negated comparison catches NaN along with zero and negative speeds; getAnimationDuration
    // divides by the speed.
    if (!(speed > 0.0f) || speed > kMaxSpeed) {
        in.report("animation speed %g is outside (0, %g], 1 used", static_cast<double>(speed),
                  static_cast<double>(kMaxSpeed));
        speed = 1.0f;
    }
    timeline->setTimeSpeed(speed);
    for (const JsonValue info : in.getArray(content, "AnimationList")) {
        const char* name = in.getString(info, "Name", "");
        Range range{in.getInt(info, "StartIndex", 0), in.getInt(info, "EndIndex", 0)};
        if (range.start < 0 || range.end < range.start || range.end > duration) {
            in.report("animation \"%s\" runs from %d to %d, outside 0 to %d; clamped", name != nullptr ? name : "",
                      range.start, range.end, duration);
            range.start = std::clamp(range.start, 0, duration);
            // The end is clamped from the already clamped start, which keeps the range from
            // running backwards: with a duration of 60, 10 to 90 becomes 10 to 60 and 40 to 20
            // becomes 40 to 40.
            range.end = std::clamp(range.end, range.start, duration);
        }
        timeline->addAnimationInfo(name != nullptr ? name : "", range);
    }
    for (const JsonValue track : in.getArray(animation, "Timelines")) {
        timeline->addTrack(readTimeline(in, track, duration));
    }
    return timeline;
}

KZActionTimeline* KZActionTimeline::clone() const {
    KZActionTimeline* copy = create();
    copyInto(*copy);
    return copy;
}

bool KZActionTimeline::isDone() const {
    if (playing_) {
        return false;
    }
    // A stopped play counts as done only once its time has reached the end frame; for end frame 30
    // that is 0.5 s. One paused earlier is not done.
    return time_ >= static_cast<float>(endFrame_) / kFramesPerSecond;
}

void KZActionTimeline::startWithTarget(Node* target) {
    engine::ActionTimeline::startWithTarget(target);
}

// A KZBase stores its own tag. Other nodes carry the tag as a number in the user-data pointer, so
// a real pointer kept there would be read as a tag; null reads as 0.
int KZActionTimeline::actionTagOf(Node* node) const {
    if (KZBase* base = KZBase::convertToKZBase(node)) {
        return base->getAnimationActionTag();
    }
    return static_cast<int>(reinterpret_cast<std::intptr_t>(node->getUserData()));
}

bool KZActionTimeline::enterChild(Node* child) const {
    return dynamic_cast<KZLayerJson*>(child) == nullptr;
}

void KZActionTimeline::bindTracks(Node* target) {
    // When a single target is set, every track acts on it whatever its tag; otherwise the engine's
    // own binding is used.
    if (Node* only = animationTarget_.get()) {
        for (const auto& track : tracks_) {
            track->setNode(only);
        }
        return;
    }
    engine::ActionTimeline::bindTracks(target);
}

void KZActionTimeline::gotoFrame(Node* node, int) {
    startWithTarget(node);
    gotoFrameAndPause(0);
}

void KZActionTimeline::stopAllNodeAction(Node* node) {
    foreachNodeDescendant(node, [this](Node* child) {
        const int tag = actionTagOf(child);
        // Tag 0 means untagged. A matching node loses all its running actions, also those this
        // timeline did not start.
        if (tag != 0 && !getTracksByTag(tag).empty()) {
            child->stopAllActions();
        }
    });
}

float KZActionTimeline::getAnimationDuration(const char* name) const {
    int frames = duration_;
    if (name != nullptr && *name != '\0') {
        if (!hasAnimationInfo(name)) {
            return 0.0f;
        }
        const Range range = getAnimationInfo(name);
        frames = range.end - range.start;
    }
    // A range of 30 to 90 at speed 2 lasts 60 / 120 = 0.5 s. No name measures the whole timeline,
    // and an unknown one gives 0.
    return static_cast<float>(frames) / (speed_ * kFramesPerSecond);
}

void KZActionTimeline::removeOtherAnimationTimeline(const char* name, bool removeFrames) {
    if (name == nullptr || !hasAnimationInfo(name)) {
        return;
    }
    const Range range = getAnimationInfo(name);
    // Collected first and removed after the loop, since removing from tracks_ while walking it
    // would invalidate the iteration.
    std::vector<engine::TimelineTrack*> outside;
    for (const auto& track : tracks_) {
        const auto& frames = track->getFrames();
        if (frames.empty()) {
            continue;
        }
        // Keys are in order, so the first and last suffice to tell that a track lies wholly
        // outside. For range 20 to 40, keys 0 and 10 remove the track; keys 10, 30 and 50 keep it,
        // and removeFrames leaves only 30.
        if (frames.back()->frameIndex < range.start || frames.front()->frameIndex > range.end) {
            outside.push_back(track.get());
        } else if (removeFrames) {
            // frames refers to the track's live vector, which removeFrame erases from, so the walk
            // needs a copy.
            const std::vector<engine::RefPtr<TimelineFrame>> copy = frames;
            for (const auto& frame : copy) {
                if (frame->frameIndex < range.start || frame->frameIndex > range.end) {
                    track->removeFrame(frame.get());
                }
            }
        }
    }
    for (engine::TimelineTrack* track : outside) {
        removeTrack(track);
    }
}

namespace {

// Calls fn for the position keys of each track in order. index counts only those keys and restarts
// with each track; a false return ends that track alone and the next one still runs.
template <typename Fn>
void forEachPositionFrame(const std::vector<engine::RefPtr<engine::TimelineTrack>>& tracks, Fn fn) {
    for (const auto& track : tracks) {
        int index = 0;
        for (const auto& frame : track->getFrames()) {
            if (auto* position = dynamic_cast<engine::PositionFrame*>(frame.get())) {
                if (!fn(*track, *position, index++)) {
                    break;
                }
            }
        }
    }
}

}  // namespace

// Moves the position keys of every track, not just the node's, and adds up if called again.
void KZActionTimeline::setPositionFrameRelative(Node* node) {
    if (node != nullptr) {
        setPositionFrameOffset(node->getPosition());
    }
}

void KZActionTimeline::setPositionFrameOffset(const Vec2& offset) {
    forEachPositionFrame(tracks_, [&](engine::TimelineTrack&, engine::PositionFrame& frame, int) {
        frame.value = frame.value + offset;
        return true;
    });
}

void KZActionTimeline::setPositionFrameOffset(const std::string& nodeName, const Vec2& offset) {
    forEachPositionFrame(tracks_, [&](engine::TimelineTrack& track, engine::PositionFrame& frame, int) {
        if (track.getNode() != nullptr && track.getNode()->getName() == nodeName) {
            frame.value = frame.value + offset;
        }
        return true;
    });
}

void KZActionTimeline::setFirstKeyframePosition() {
    forEachPositionFrame(tracks_, [](engine::TimelineTrack& track, engine::PositionFrame& frame, int) {
        if (track.getNode() == nullptr) {
            return true;
        }
        // Only the first position key of each bound track changes, so the path starts where its
        // node stands now.
        frame.value = track.getNode()->getPosition();
        return false;
    });
}

// Walks backwards to the last position key of each track, which forEachPositionFrame cannot do;
// unbound tracks are changed too.
void KZActionTimeline::setLastKeyframePosition(const Vec2& position) {
    for (const auto& track : tracks_) {
        const auto& frames = track->getFrames();
        for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
            if (auto* frame = dynamic_cast<engine::PositionFrame*>(it->get())) {
                frame->value = position;
                break;
            }
        }
    }
}

// index counts from 0 among a track's position keys, and that key changes in every track that has
// it; an index out of range changes nothing.
void KZActionTimeline::setKeyframePosition(int index, const Vec2& position) {
    forEachPositionFrame(tracks_, [&](engine::TimelineTrack&, engine::PositionFrame& frame, int i) {
        if (i == index) {
            frame.value = position;
            return false;
        }
        return true;
    });
}

}  // namespace framework
