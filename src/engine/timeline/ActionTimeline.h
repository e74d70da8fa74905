#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/base/RefPtr.h"
#include "engine/timeline/TimelineTrack.h"

namespace engine {

/// A key-frame animation over a node tree: a duration in frames of 1/60 s, tracks bound to nodes by action tag,
/// and named ranges of frames. Running it on a node binds every track whose tag matches a node below it (the
/// node's tag comes from actionTagOf, by default the integer kept as its user data). Playing advances the time
/// by dt x speed and shows every track at the current frame; at the end frame a looping play jumps back to its
/// start frame and a non-looping one stops there. The base action never reports done (a layout keeps it to pause
/// on frames); subclasses decide.
class ActionTimeline : public Action {
public:
    static ActionTimeline* create();

    struct Range {
        int start = 0;
        int end = 0;
    };

    // -- content ------------------------------------------------------------------------------------------------
    int getDuration() const { return duration_; }
    void setDuration(int frames) { duration_ = frames; }
    float getTimeSpeed() const { return speed_; }
    void setTimeSpeed(float speed) { speed_ = speed; }
    void addTrack(TimelineTrack* track);
    void removeTrack(TimelineTrack* track);
    const std::vector<RefPtr<TimelineTrack>>& getTracks() const { return tracks_; }
    /// The tracks of one action tag, in the order they were added.
    std::vector<TimelineTrack*> getTracksByTag(int tag) const;
    void addAnimationInfo(const std::string& name, Range range) { ranges_[name] = range; }
    void removeAnimationInfo(const std::string& name) { ranges_.erase(name); }
    bool hasAnimationInfo(const std::string& name) const { return ranges_.count(name) != 0; }
    /// The range, or {0, 0} when absent.
    Range getAnimationInfo(const std::string& name) const;
    const std::map<std::string, Range>& getAnimationInfos() const { return ranges_; }

    // -- play ---------------------------------------------------------------------------------------------------
    void gotoFrameAndPlay(int startFrame, int endFrame, bool loop);
    void gotoFrameAndPlay(int startFrame, bool loop) { gotoFrameAndPlay(startFrame, duration_, loop); }
    /// Shows the frame and stops there.
    void gotoFrameAndPause(int frame);
    void pause() { playing_ = false; }
    void resume() { playing_ = true; }
    bool isPlaying() const { return playing_; }
    bool isLoop() const { return loop_; }
    int getStartFrame() const { return startFrame_; }
    int getEndFrame() const { return endFrame_; }
    int getCurrentFrame() const { return currentFrame_; }
    /// Seconds played since the play started at frame 0's time (frames / 60 of the current frame, in play time).
    float getElapsed() const { return time_; }
    /// Called with every event frame entered.
    void setFrameEventCallFunc(std::function<void(TimelineFrame*)> callback) { frameEvent_ = std::move(callback); }
    void emitFrameEvent(TimelineFrame* frame);

    // -- action -------------------------------------------------------------------------------------------------
    void startWithTarget(Node* target) override;
    bool isDone() const override { return false; }
    float step(float dt) override;
    ActionTimeline* clone() const override;

    /// Calls fn for every child of node and, recursively, for the children of every child that enterChild allows
    /// (all of them by default).
    void foreachNodeDescendant(Node* node, const std::function<void(Node*)>& fn) const;

protected:
    ActionTimeline() = default;
    /// Copies duration, speed, cloned tracks (ascending tag order) and ranges into a fresh timeline.
    void copyInto(ActionTimeline& clone) const;
    /// The action tag of a node; 0 binds nothing.
    virtual int actionTagOf(Node* node) const;
    /// Whether the binding walk goes below this child (a nested layout keeps its own timeline).
    virtual bool enterChild(Node* child) const;
    /// Binds the tracks to the nodes below target.
    virtual void bindTracks(Node* target);
    void showFrame(float frame, bool jumped);

    int duration_ = 0;
    float speed_ = 1.0f;
    float time_ = 0.0f;
    bool playing_ = false;
    bool loop_ = false;
    int startFrame_ = 0;
    int endFrame_ = 0;
    int currentFrame_ = 0;
    std::vector<RefPtr<TimelineTrack>> tracks_;
    std::map<std::string, Range> ranges_;
    std::function<void(TimelineFrame*)> frameEvent_;
};

}  // namespace engine
