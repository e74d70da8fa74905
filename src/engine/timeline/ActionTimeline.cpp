#include "engine/timeline/ActionTimeline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/scene/Node.h"

namespace engine {

namespace {

constexpr float kFramesPerSecond = 60.0f;

}  // namespace

ActionTimeline* ActionTimeline::create() {
    auto* timeline = new ActionTimeline();
    timeline->autorelease();
    return timeline;
}

void ActionTimeline::addTrack(TimelineTrack* track) {
    if (track == nullptr) {
        return;
    }
    track->timeline_ = this;
    tracks_.emplace_back(track);
}

void ActionTimeline::removeTrack(TimelineTrack* track) {
    const auto it = std::find_if(tracks_.begin(), tracks_.end(),
                                 [track](const RefPtr<TimelineTrack>& t) { return t.get() == track; });
    if (it != tracks_.end()) {
        (*it)->timeline_ = nullptr;
        tracks_.erase(it);
    }
}

std::vector<TimelineTrack*> ActionTimeline::getTracksByTag(int tag) const {
    std::vector<TimelineTrack*> out;
    for (const auto& track : tracks_) {
        if (track->getActionTag() == tag) {
            out.push_back(track.get());
        }
    }
    return out;
}

ActionTimeline::Range ActionTimeline::getAnimationInfo(const std::string& name) const {
    const auto it = ranges_.find(name);
    return it == ranges_.end() ? Range{} : it->second;
}

void ActionTimeline::emitFrameEvent(TimelineFrame* frame) {
    if (frameEvent_) {
        frameEvent_(frame);
    }
}

void ActionTimeline::showFrame(float frame, bool jumped) {
    currentFrame_ = static_cast<int>(frame);
    // Tracks may be removed by an event callback: walk a snapshot.
    const std::vector<RefPtr<TimelineTrack>> tracks = tracks_;
    for (const auto& track : tracks) {
        track->apply(frame, jumped);
    }
}

void ActionTimeline::gotoFrameAndPlay(int startFrame, int endFrame, bool loop) {
    startFrame_ = std::max(0, startFrame);
    endFrame_ = std::max(startFrame_, endFrame);
    loop_ = loop;
    playing_ = true;
    time_ = static_cast<float>(startFrame_) / kFramesPerSecond;
    showFrame(static_cast<float>(startFrame_), true);
}

void ActionTimeline::gotoFrameAndPause(int frame) {
    frame = std::max(0, frame);
    playing_ = false;
    time_ = static_cast<float>(frame) / kFramesPerSecond;
    showFrame(static_cast<float>(frame), true);
}

float ActionTimeline::step(float dt) {
    if (!playing_ || getTarget() == nullptr || !std::isfinite(dt)) {
        return 0.0f;
    }
    time_ += dt * speed_;
    float frame = time_ * kFramesPerSecond;
    const auto end = static_cast<float>(endFrame_);
    if (frame < end) {
        showFrame(frame, false);
        return 0.0f;
    }
    if (!loop_) {
        time_ = end / kFramesPerSecond;
        showFrame(end, false);
        playing_ = false;
        return 0.0f;
    }
    // Show the end on the way round, then carry the time left into the next pass.
    showFrame(end, false);
    const auto start = static_cast<float>(startFrame_);
    const float length = std::max(1.0f, end - start);
    frame = start + std::fmod(frame - start, length);
    time_ = frame / kFramesPerSecond;
    showFrame(frame, true);
    return 0.0f;
}

void ActionTimeline::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    bindTracks(target);
}

int ActionTimeline::actionTagOf(Node* node) const {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(node->getUserData()));
}

bool ActionTimeline::enterChild(Node*) const {
    return true;
}

void ActionTimeline::foreachNodeDescendant(Node* node, const std::function<void(Node*)>& fn) const {
    if (node == nullptr) {
        return;
    }
    // A snapshot: the callback may change the tree.
    const std::vector<Node*> children = node->getChildren();
    for (Node* child : children) {
        fn(child);
        if (enterChild(child)) {
            foreachNodeDescendant(child, fn);
        }
    }
}

void ActionTimeline::bindTracks(Node* target) {
    for (const auto& track : tracks_) {
        track->setNode(nullptr);
    }
    foreachNodeDescendant(target, [this](Node* node) {
        const int tag = actionTagOf(node);
        if (tag == 0) {
            return;
        }
        for (const auto& track : tracks_) {
            if (track->getActionTag() == tag) {
                track->setNode(node);
            }
        }
    });
}

void ActionTimeline::copyInto(ActionTimeline& clone) const {
    clone.duration_ = duration_;
    clone.speed_ = speed_;
    std::vector<TimelineTrack*> ordered;
    for (const auto& track : tracks_) {
        ordered.push_back(track.get());
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const TimelineTrack* a, const TimelineTrack* b) {
        return a->getActionTag() < b->getActionTag();
    });
    for (TimelineTrack* track : ordered) {
        clone.addTrack(track->clone());
    }
    clone.ranges_ = ranges_;
}

ActionTimeline* ActionTimeline::clone() const {
    ActionTimeline* copy = ActionTimeline::create();
    copyInto(*copy);
    return copy;
}

}  // namespace engine
