/*
 * Calls per-frame updates and keyed timers for weakly held targets, then runs the main-thread
 * queue and the background steps. records_ indexes the live entries by target address, while
 * updates_ and timers_ are the lists a pass walks; both sides share the entries, so cancelling one
 * means marking it and taking it out of its record at once. The walked lists change shape only
 * outside a pass: additions made during one wait in the pending lists, and sweep merges them and
 * erases marked entries. Each frame needs update first, then finishFrame once the actions have
 * run, as stepEngineFrame does.
 */
#include "engine/director/Scheduler.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/WeakPtr.h"
#include "engine/platform/Background.h"
#include "engine/platform/MainThread.h"

namespace engine {

namespace {
// Float frame times add up with rounding; a timer due within this margin fires on this frame.
constexpr double kTimeEpsilon = 1e-5;
}  // namespace

// Shared by a target's record, timers and update entry, so one write to paused reaches them all.
// hasTarget tells a null target, which never counts as gone, from one that has died.
struct Scheduler::TargetState {
    WeakPtr<Ref> ref;
    bool hasTarget = false;
    bool paused = false;

    bool gone() const { return hasTarget && ref.expired(); }
};

// toNext counts up towards the due time and keeps only the overshoot after a call; sinceCall keeps
// the full time since the last call, which is what the callback receives.
struct Scheduler::Timer {
    std::shared_ptr<TargetState> target;
    std::string key;
    Callback callback;
    double interval = 0.0;
    double delay = 0.0;
    unsigned repeat = REPEAT_FOREVER;
    double toNext = 0.0;
    double sinceCall = 0.0;
    unsigned calls = 0;
    bool fresh = true;
    bool cancelled = false;
};

struct Scheduler::UpdateEntry {
    std::shared_ptr<TargetState> target;
    int priority = 0;
    uint64_t order = 0;
    Callback callback;
    bool cancelled = false;
};

// Holds live entries only, so lookups are right immediately after a removal, although the walked
// lists may keep the cancelled entry until the next sweep.
struct Scheduler::Record {
    std::shared_ptr<TargetState> state;
    std::vector<std::shared_ptr<Timer>> timers;
    std::shared_ptr<UpdateEntry> update;
};

// Defined here because destroying the records needs the complete Record type.
Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

Scheduler::Record* Scheduler::findRecord(const Ref* target) const {
    auto it = records_.find(target);
    if (it == records_.end()) {
        return nullptr;
    }
    // A record whose target died belongs to an old object at a reused address.
    return it->second->state->gone() ? nullptr : it->second.get();
}

// The paused argument counts only when a record is created: a further timer for a target that
// already has one follows the pause state stored there.
Scheduler::Record& Scheduler::recordFor(Ref* target, bool paused) {
    auto it = records_.find(target);
    // Cancels the dead object's entries first, so a new object at the same address does not
    // inherit them. The call erases the record, hence the iterator reset.
    if (it != records_.end() && it->second->state->gone()) {
        unscheduleAllForTarget(target);
        it = records_.end();
    }
    if (it == records_.end()) {
        auto record = std::make_unique<Record>();
        record->state = std::make_shared<TargetState>();
        record->state->ref = target;
        record->state->hasTarget = target != nullptr;
        record->state->paused = paused;
        it = records_.emplace(target, std::move(record)).first;
    }
    return *it->second;
}

// Dropping the record also forgets the pause state; the next schedule call sets it afresh.
void Scheduler::dropRecordIfEmpty(const Ref* target) {
    auto it = records_.find(target);
    if (it != records_.end() && it->second->timers.empty() && !it->second->update) {
        records_.erase(it);
    }
}

// Keeps updates_ sorted by priority, then by scheduling order: with (0, #3) and (2, #1) present, a
// new (0, #7) lands between them. Inserting shifts indices, so it must not happen while runUpdates
// walks the list.
void Scheduler::insertUpdate(const std::shared_ptr<UpdateEntry>& entry) {
    auto pos = std::upper_bound(updates_.begin(), updates_.end(), entry, [](const auto& a, const auto& b) {
        return a->priority != b->priority ? a->priority < b->priority : a->order < b->order;
    });
    updates_.insert(pos, entry);
}

void Scheduler::scheduleUpdate(Ref* target, int priority, bool paused, Callback callback) {
    if (!ENGINE_CHECK(target != nullptr && callback, "scheduleUpdate needs a target and a callback")) {
        return;
    }
    // A target has one update at most. This comes before recordFor because it may erase the record
    // that the reference would point to.
    unscheduleUpdate(target);
    Record& record = recordFor(target, paused);
    auto entry = std::make_shared<UpdateEntry>();
    entry->target = record.state;
    entry->priority = priority;
    entry->order = nextOrder_++;
    entry->callback = std::move(callback);
    record.update = entry;
    if (updating_) {
        pendingUpdates_.push_back(entry);
    } else {
        insertUpdate(entry);
    }
}

void Scheduler::unscheduleUpdate(Ref* target) {
    Record* record = findRecord(target);
    if (record == nullptr || !record->update) {
        return;
    }
    // updates_ still shares this entry, so the mark is what stops it, even later in the pass now
    // running.
    record->update->cancelled = true;
    record->update.reset();
    needsSweep_ = true;
    dropRecordIfEmpty(target);
}

bool Scheduler::hasUpdate(const Ref* target) const {
    Record* record = findRecord(target);
    return record != nullptr && record->update != nullptr;
}

// A timer with the same key and target is replaced and starts from zero. A null target is allowed,
// and negative times are raised to 0; an interval of 0 fires on every counted pass.
void Scheduler::schedule(Callback callback, Ref* target, const std::string& key, float interval, unsigned repeat,
                         float delay, bool paused) {
    if (!ENGINE_CHECK(callback, "schedule needs a callback; nothing scheduled")) {
        return;
    }
    unschedule(key, target);
    Record& record = recordFor(target, paused);
    auto timer = std::make_shared<Timer>();
    timer->target = record.state;
    timer->key = key;
    timer->callback = std::move(callback);
    timer->interval = std::max(0.0f, interval);
    timer->delay = std::max(0.0f, delay);
    timer->repeat = repeat;
    record.timers.push_back(timer);
    // This frame's update already ran (an action step schedules it): the next update is the first to count.
    timer->fresh = !updatedThisFrame_;
    if (updating_) {
        // The pass in progress is the one this timer was scheduled in: it already counts no time.
        timer->fresh = false;
        pendingTimers_.push_back(timer);
    } else {
        timers_.push_back(timer);
    }
}

// schedule clears the key first, so a target has one timer per key and the first match is enough.
// The key may be a reference into the timer itself, which runTimers keeps alive during the call.
void Scheduler::unschedule(const std::string& key, const Ref* target) {
    Record* record = findRecord(target);
    if (record == nullptr) {
        return;
    }
    auto& timers = record->timers;
    auto it = std::find_if(timers.begin(), timers.end(), [&](const auto& t) { return t->key == key; });
    if (it == timers.end()) {
        return;
    }
    (*it)->cancelled = true;
    timers.erase(it);
    needsSweep_ = true;
    dropRecordIfEmpty(target);
}

bool Scheduler::isScheduled(const std::string& key, const Ref* target) const {
    Record* record = findRecord(target);
    if (record == nullptr) {
        return false;
    }
    return std::any_of(record->timers.begin(), record->timers.end(), [&](const auto& t) { return t->key == key; });
}

// Looks in records_ directly, since findRecord hides dead targets and recordFor relies on this to
// clear them.
void Scheduler::unscheduleAllForTarget(const Ref* target) {
    auto it = records_.find(target);
    if (it == records_.end()) {
        return;
    }
    for (auto& timer : it->second->timers) {
        timer->cancelled = true;
    }
    if (it->second->update) {
        it->second->update->cancelled = true;
    }
    records_.erase(it);
    needsSweep_ = true;
}

void Scheduler::unscheduleAll() {
    for (auto& [target, record] : records_) {
        for (auto& timer : record->timers) {
            timer->cancelled = true;
        }
        if (record->update) {
            record->update->cancelled = true;
        }
    }
    records_.clear();
    needsSweep_ = true;
}

// Does nothing for a target without a record. Paused timers gather no time, so they go on from
// where they stopped.
void Scheduler::pauseTarget(const Ref* target) {
    if (Record* record = findRecord(target)) {
        record->state->paused = true;
    }
}

void Scheduler::resumeTarget(const Ref* target) {
    if (Record* record = findRecord(target)) {
        record->state->paused = false;
    }
}

bool Scheduler::isTargetPaused(const Ref* target) const {
    Record* record = findRecord(target);
    return record != nullptr && record->state->paused;
}

// Cancelled timers can stay listed until the next sweep, so the list sizes alone would count too
// many.
size_t Scheduler::timerCount() const {
    size_t n = 0;
    for (const auto& timer : timers_) {
        n += timer->cancelled ? 0 : 1;
    }
    for (const auto& timer : pendingTimers_) {
        n += timer->cancelled ? 0 : 1;
    }
    return n;
}

void Scheduler::runUpdates(float dt) {
    // Index walk: entries added meanwhile wait in pendingUpdates_, removals only mark.
    for (size_t i = 0; i < updates_.size(); ++i) {
        std::shared_ptr<UpdateEntry> entry = updates_[i];  // keeps the callback alive while it runs
        if (entry->cancelled || entry->target->paused) {
            continue;
        }
        if (entry->target->gone()) {
            entry->cancelled = true;
            // Besides the marked entry, the sweep this asks for erases the dead target's record.
            needsSweep_ = true;
            continue;
        }
        entry->callback(dt);
    }
}

void Scheduler::runTimers(float dt) {
    for (size_t i = 0; i < timers_.size(); ++i) {
        std::shared_ptr<Timer> timer = timers_[i];
        if (timer->cancelled || timer->target->paused) {
            continue;
        }
        if (timer->target->gone()) {
            timer->cancelled = true;
            needsSweep_ = true;
            continue;
        }
        // The first pass only starts the clock: scheduled before the frame's update with interval
        // 0.5 and steps of 0.25, the timer fires on the third pass.
        if (timer->fresh) {
            timer->fresh = false;
            continue;
        }
        timer->sinceCall += dt;
        timer->toNext += dt;
        // The delay replaces the first interval instead of adding to it: delay 2 with interval 0.5
        // is due at 2, 2.5 and 3.
        const double due = (timer->calls == 0 && timer->delay > 0.0) ? timer->delay : timer->interval;
        if (timer->toNext + kTimeEpsilon < due) {
            continue;
        }
        // One call covers all intervals missed in a long frame. With interval 0.5 and toNext at
        // 1.3, the overshoot 0.8 leaves 0.3, so the next call is due 0.2 later. The max absorbs a
        // call made slightly early through the epsilon, and interval 0 is kept away from fmod,
        // which would give NaN.
        timer->toNext = timer->interval > 0.0 ? std::fmod(std::max(0.0, timer->toNext - due), timer->interval) : 0.0;
        const float since = static_cast<float>(timer->sinceCall);
        timer->sinceCall = 0.0;
        ++timer->calls;
        // repeat counts the calls after the first: 0 gives one call, 2 gives three.
        const bool last = timer->repeat != REPEAT_FOREVER && timer->calls > timer->repeat;
        if (last) {
            // Removed before the call, so the callback may schedule the same key again.
            unschedule(timer->key, timer->target->hasTarget ? timer->target->ref.get() : nullptr);
        }
        // The last call still runs although unschedule has just marked the timer, because the
        // local pointer keeps the callback alive.
        timer->callback(since);
    }
}

void Scheduler::update(float dt) {
    dt = std::max(0.0f, dt);  // time never runs backwards
    sweep();
    updating_ = true;
    runUpdates(dt);
    runTimers(dt);
    updating_ = false;
    // Set before the queue drains, so a timer scheduled from there is not fresh and counts the
    // whole next dt.
    updatedThisFrame_ = true;
    sweep();
    MainThread::drain();
    Background::runSteps();
}

// Removals only mark entries; this drops the marked ones and merges what was added during the pass.
void Scheduler::sweep() {
    if (needsSweep_) {
        // Runs before the lists are filtered, so that the entries marked here leave in the same
        // sweep.
        for (auto it = records_.begin(); it != records_.end();) {
            Record& record = *it->second;
            if (record.state->gone()) {
                for (auto& timer : record.timers) {
                    timer->cancelled = true;
                }
                if (record.update) {
                    record.update->cancelled = true;
                }
                it = records_.erase(it);
            } else {
                ++it;
            }
        }
        // remove_if keeps the order of the survivors, so updates_ stays sorted.
        updates_.erase(std::remove_if(updates_.begin(), updates_.end(), [](const auto& e) { return e->cancelled; }),
                       updates_.end());
        timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const auto& t) { return t->cancelled; }),
                      timers_.end());
        needsSweep_ = false;
    }
    for (auto& entry : pendingUpdates_) {
        // An entry added and cancelled within one pass never reaches the walked list.
        if (!entry->cancelled) {
            insertUpdate(entry);
        }
    }
    pendingUpdates_.clear();
    for (auto& timer : pendingTimers_) {
        if (!timer->cancelled) {
            timers_.push_back(timer);
        }
    }
    pendingTimers_.clear();
}

}  // namespace engine
