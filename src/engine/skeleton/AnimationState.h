#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/skeleton/Skeleton.h"

namespace engine {

enum class AnimationEventType { Start, Interrupt, End, Complete, Dispose, Event };

struct TrackEntry;
/// Called for every entry event; `event` is set for Event only. Entries stay valid until their Dispose call returns.
using AnimationListener = std::function<void(AnimationEventType type, TrackEntry* entry, const SkeletonEvent* event)>;

/// One animation playing (or queued) on a track. Times in seconds.
struct TrackEntry {
    const Animation* animation = nullptr;
    int trackIndex = 0;
    bool loop = false;
    /// Queued: the previous entry's track time at which this one starts. Playing: time left before it starts.
    float delay = 0.0f;
    /// Seconds played (grows with the time scale; may run backwards with a negative one).
    float trackTime = 0.0f;
    float timeScale = 1.0f;
    /// How much of its pose this entry shows over what lies beneath (0..1).
    float alpha = 1.0f;
    /// Cross-fade from the entry it replaced: mixTime grows to mixDuration.
    float mixTime = 0.0f;
    float mixDuration = 0.0f;
    std::unique_ptr<TrackEntry> mixingFrom;
    std::unique_ptr<TrackEntry> next;
    AnimationListener listener;

    /// The time inside the animation: wrapped for a loop, clamped to [0, duration] otherwise.
    float getAnimationTime() const;
    bool isComplete() const { return animation == nullptr || trackTime >= animation->duration; }

private:
    friend class AnimationState;
    float lastAnimationTime_ = -1.0f;  // for events: keys after this and up to the current time fire
    float lastTrackTime_ = 0.0f;
};

/// Cross-fade durations between pairs of animations.
class AnimationStateData {
public:
    void setMix(const std::string& from, const std::string& to, float duration) { mixes_[{from, to}] = duration; }
    float getMix(const Animation* from, const Animation* to) const;
    float defaultMix = 0.0f;

private:
    std::map<std::pair<std::string, std::string>, float> mixes_;
};

/// Plays animations on numbered tracks over a skeleton: lower tracks first, each entry replaced, queued or mixed.
/// update() advances time and fires events; apply() poses the skeleton (bones start from the setup pose each time,
/// slot colours and attachments keep what they had unless a timeline keys them). Main thread only; listeners may
/// change the state (the events of one update are delivered after it finished).
class AnimationState {
public:
    explicit AnimationState(std::shared_ptr<AnimationStateData> data = nullptr);
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    /// Replaces whatever plays on the track (mixing from it when a mix is set). Null when animation is null.
    TrackEntry* setAnimation(int track, const Animation* animation, bool loop);
    /// Queues after the track's last entry; delay <= 0 means that many seconds before its end (one pass).
    TrackEntry* addAnimation(int track, const Animation* animation, bool loop, float delay);
    void clearTrack(int track);
    void clearTracks();
    TrackEntry* getCurrent(int track) const;
    int getTrackCount() const { return static_cast<int>(tracks_.size()); }

    void update(float dt);
    void apply(Skeleton& skeleton);

    AnimationStateData& getData() { return *data_; }
    float timeScale = 1.0f;
    AnimationListener listener;

private:
    struct Pending {
        AnimationEventType type;
        TrackEntry* entry;
        SkeletonEvent event;
    };
    std::unique_ptr<TrackEntry> newEntry(int track, const Animation* animation, bool loop);
    void setCurrent(int track, std::unique_ptr<TrackEntry> entry);
    void queue(AnimationEventType type, TrackEntry* entry, const SkeletonEvent* event = nullptr);
    void disposeChain(std::unique_ptr<TrackEntry> entry);
    void fireTimelineEvents(TrackEntry& entry);
    void drain();

    std::shared_ptr<AnimationStateData> data_;
    std::vector<std::unique_ptr<TrackEntry>> tracks_;
    std::vector<Pending> pending_;
    std::vector<std::unique_ptr<TrackEntry>> disposed_;
    bool draining_ = false;
};

/// Poses the skeleton with one animation at a time: alpha 1 sets keyed values, less blends towards them from the
/// current pose. Discrete keys (attachments, draw order) apply when `discrete` is true.
void applyAnimation(const Animation& animation, Skeleton& skeleton, float time, float alpha, bool discrete);

}  // namespace engine
