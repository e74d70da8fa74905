#pragma once

#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/base/WeakPtr.h"
#include "engine/timeline/TimelineFrame.h"

namespace engine {

class Node;
class ActionTimeline;

/// The key frames of one property of the nodes carrying one action tag, in frame order.
class TimelineTrack : public Ref {
public:
    static TimelineTrack* create();

    int getActionTag() const { return actionTag_; }
    void setActionTag(int tag) { actionTag_ = tag; }
    /// Inserts keeping frame order (a frame of an index already present goes after it).
    void addFrame(TimelineFrame* frame);
    void removeFrame(TimelineFrame* frame);
    const std::vector<RefPtr<TimelineFrame>>& getFrames() const { return frames_; }

    /// The node the frames act on; null when unbound or the node is gone.
    Node* getNode() const { return node_.get(); }
    void setNode(Node* node);
    ActionTimeline* getTimeline() const { return timeline_; }

    /// Shows the track at a (fractional) frame: entering the frame the play now stands in when it changed, then
    /// interpolating towards the next one. `jumped` forgets which frame was last entered (a goto).
    void apply(float frame, bool jumped);

    /// A copy with cloned frames, unbound.
    TimelineTrack* clone() const;

private:
    friend class ActionTimeline;
    int actionTag_ = 0;
    std::vector<RefPtr<TimelineFrame>> frames_;
    WeakPtr<Node> node_;
    ActionTimeline* timeline_ = nullptr;
    int entered_ = -1;  // index into frames_ of the frame last entered
};

}  // namespace engine
