#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/NodeOwner.h"

namespace engine {

/// Per-frame updates and keyed timers, stepped once per frame by the frame driver. Main thread only.
///
/// Order of one update(dt): the per-frame updates by priority (lower first, ties in the order they were
/// scheduled), then the keyed timers in the order they were scheduled, then the run-on-main-thread queue
/// (engine::MainThread) is drained.
///
/// Timing: a timer counts time from the first update after the one in progress when it was scheduled (the update
/// of the frame it was scheduled in counts no time; scheduled after that update, from an action step, the next
/// update counts), the same rule actions follow, so a 0.2 s timer and a 0.2 s action started on one frame finish
/// on the same frame. A per-frame update is called on every update after it
/// was scheduled, with that frame's dt.
///
/// Changing the schedules from inside a callback (the one rule): a removal or replacement takes effect at once
/// (a removed timer or update is never called again, not even later in the same pass, and the callback that is
/// running stays alive until it returns); anything added takes part from the next update on.
///
/// Targets are held weakly: a destroyed target's timers and update are dropped and never called. Timers without a
/// target (null) are keyed globally.
class Scheduler final : public NodeTimers {
public:
    using Callback = std::function<void(float)>;
    static constexpr unsigned REPEAT_FOREVER = std::numeric_limits<unsigned>::max();

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /// Calls `callback(dt)` every update, lower priority first. Replaces the target's previous update. `paused`
    /// applies when the target has no schedules yet (otherwise the target keeps its state).
    void scheduleUpdate(Ref* target, int priority, bool paused, Callback callback) override;
    void unscheduleUpdate(Ref* target) override;
    bool hasUpdate(const Ref* target) const;

    /// A keyed timer: first call after `delay` seconds (after `interval` when delay is 0), then every `interval`
    /// seconds (0 = every update), `repeat` extra calls after the first (REPEAT_FOREVER by default). Each call gets
    /// the seconds since the previous call (since scheduling for the first). A long frame makes at most one call.
    /// The same key on the same target replaces the timer.
    void schedule(Callback callback, Ref* target, const std::string& key, float interval,
                  unsigned repeat = REPEAT_FOREVER, float delay = 0.0f, bool paused = false) override;
    void unschedule(const std::string& key, const Ref* target) override;
    bool isScheduled(const std::string& key, const Ref* target) const override;
    /// Drops every timer and the update of the target.
    void unscheduleAllForTarget(const Ref* target) override;
    /// Drops everything.
    void unscheduleAll();

    void pauseTarget(const Ref* target) override;
    void resumeTarget(const Ref* target) override;
    bool isTargetPaused(const Ref* target) const;

    /// One frame of the scheduler; dt in seconds.
    void update(float dt);
    /// Ends the frame whose update ran (the frame driver calls it after the actions): until then a new timer
    /// counts time from the next update.
    void finishFrame() { updatedThisFrame_ = false; }

    /// Number of live timers (for tests and diagnostics).
    size_t timerCount() const;

private:
    struct TargetState;
    struct Timer;
    struct UpdateEntry;
    struct Record;

    Record* findRecord(const Ref* target) const;
    Record& recordFor(Ref* target, bool paused);
    void dropRecordIfEmpty(const Ref* target);
    void insertUpdate(const std::shared_ptr<UpdateEntry>& entry);
    void runUpdates(float dt);
    void runTimers(float dt);
    void sweep();

    std::unordered_map<const Ref*, std::unique_ptr<Record>> records_;
    std::vector<std::shared_ptr<UpdateEntry>> updates_;
    std::vector<std::shared_ptr<Timer>> timers_;
    std::vector<std::shared_ptr<UpdateEntry>> pendingUpdates_;
    std::vector<std::shared_ptr<Timer>> pendingTimers_;
    uint64_t nextOrder_ = 0;
    bool updating_ = false;
    bool updatedThisFrame_ = false;
    bool needsSweep_ = false;
};

}  // namespace engine
