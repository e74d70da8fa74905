/*
 * Keeps key frames sorted by index and turns a play position into calls on them. apply finds the
 * last key at or before the position, enters it or each key walked over since the last call, then
 * has it interpolate towards the next key. entered_ carries that progress between calls, and
 * changing the keys or the node resets it.
 */
#include "engine/timeline/TimelineTrack.h"

#include <algorithm>

#include "engine/scene/Node.h"

namespace engine {

TimelineTrack* TimelineTrack::create() {
    auto* track = new TimelineTrack();
    track->autorelease();
    return track;
}

// frameIndex must be set before the call, because the insertion point is searched by it; changing
// it later can break the order that apply's binary search needs.
void TimelineTrack::addFrame(TimelineFrame* frame) {
    if (frame == nullptr) {
        return;
    }
    frame->track_ = this;
    const auto at = std::upper_bound(frames_.begin(), frames_.end(), frame->frameIndex,
                                     [](int index, const RefPtr<TimelineFrame>& f) { return index < f->frameIndex; });
    frames_.insert(at, RefPtr<TimelineFrame>(frame));
    // Positions in frames_ may have shifted, so progress is forgotten: the next apply without a
    // jump enters every key up to the current one again.
    entered_ = -1;
}

void TimelineTrack::removeFrame(TimelineFrame* frame) {
    const auto it = std::find_if(frames_.begin(), frames_.end(),
                                 [frame](const RefPtr<TimelineFrame>& f) { return f.get() == frame; });
    if (it != frames_.end()) {
        (*it)->track_ = nullptr;
        frames_.erase(it);
        entered_ = -1;
    }
}

void TimelineTrack::setNode(Node* node) {
    node_ = node;
    entered_ = -1;
}

void TimelineTrack::apply(float frame, bool jumped) {
    if (frames_.empty() || getNode() == nullptr) {
        return;
    }
    // The frame the play stands in: the last one at or before it. Before the first key the node is left as it is.
    const auto after =
        std::upper_bound(frames_.begin(), frames_.end(), frame,
                         [](float f, const RefPtr<TimelineFrame>& k) { return f < static_cast<float>(k->frameIndex); });
    // With keys at 0, 10 and 20 and frame 12.5, after points at the third key and k is 1.
    const int k = static_cast<int>(after - frames_.begin()) - 1;
    if (k < 0) {
        entered_ = -1;
        return;
    }
    const int current = static_cast<int>(frame);
    const int count = static_cast<int>(frames_.size());
    TimelineFrame* next = k + 1 < count ? frames_[static_cast<size_t>(k) + 1].get() : nullptr;
    // After a jump or a step back only the key stood in is entered; events on keys in between are
    // not sent.
    if (jumped || k < entered_) {
        entered_ = k;
        frames_[static_cast<size_t>(k)]->onEnter(next, current);
    } else {
        // Walking forwards: every frame passed is entered in order, so events and nested plays are not lost.
        while (entered_ < k) {
            ++entered_;
            TimelineFrame* following =
                entered_ + 1 < count ? frames_[static_cast<size_t>(entered_) + 1].get() : nullptr;
            frames_[static_cast<size_t>(entered_)]->onEnter(following, current);
        }
    }
    TimelineFrame* from = frames_[static_cast<size_t>(k)].get();
    if (next != nullptr && from->tween) {
        const int span = next->frameIndex - from->frameIndex;
        if (span > 0) {
            const float t =
                std::clamp((frame - static_cast<float>(from->frameIndex)) / static_cast<float>(span), 0.0f, 1.0f);
            // For keys 10 and 20 at frame 12.5, t is 0.25 before easing.
            from->apply(next, tween::ease(from->easing, t, from->easingParams));
        }
    }
}

TimelineTrack* TimelineTrack::clone() const {
    TimelineTrack* copy = TimelineTrack::create();
    copy->actionTag_ = actionTag_;
    for (const auto& frame : frames_) {
        copy->addFrame(frame->clone());
    }
    return copy;
}

}  // namespace engine
