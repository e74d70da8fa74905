/*
 * Plays animations on numbered tracks and poses a skeleton from them. update moves the track
 * times, starts queued entries and advances fades; apply then reads those times and layers the
 * tracks onto the skeleton through applyAnimation. Listeners are not called on the spot: events
 * collect in pending_, and drain delivers them once the tracks are consistent again. Entries that
 * leave a track are parked in disposed_ until that delivery is over, because the pending events
 * point at them.
 */
#include "engine/skeleton/AnimationState.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Index of the last key at or before the time; -1 before the first.
int keyAt(const std::vector<float>& times, float time) {
    // The times must be in ascending order. For keys 0, 0.5 and 1, time 0.5 gives index 1 and time
    // -0.1 gives -1.
    const auto it = std::upper_bound(times.begin(), times.end(), time);
    return static_cast<int>(it - times.begin()) - 1;
}

// The keyed values at a time (stride floats), interpolated along the key's curve. False before the first key.
bool sample(const Timeline& t, float time, float* out) {
    const int stride = t.valueStride();
    const int i = keyAt(t.times, time);
    if (i < 0) {
        return false;
    }
    // Values lie flat, stride floats per key, so key i starts at i * stride.
    const float* a = &t.values[static_cast<size_t>(i * stride)];
    // On or after the last key its values are held; there is no next key to blend with.
    if (i + 1 >= static_cast<int>(t.times.size())) {
        std::copy(a, a + stride, out);
        return true;
    }
    const float* b = a + stride;
    const float span = t.times[static_cast<size_t>(i) + 1] - t.times[static_cast<size_t>(i)];
    // With keys at 1 and 3, time 1.5 gives a share of 0.25. If the curve passes that through
    // unchanged, values 10 and 30 give 15. The span test avoids dividing by zero.
    const float share = span > 0.0f ? (time - t.times[static_cast<size_t>(i)]) / span : 0.0f;
    const float p = t.curves[static_cast<size_t>(i)].apply(share);
    for (int k = 0; k < stride; ++k) {
        out[k] = a[k] + (b[k] - a[k]) * p;
    }
    return true;
}

// The signed turn in degrees from -180 up to, but not including, 180. From 350 to 10: -340 + 180 =
// -160, lifted to 200, less 180 gives +20 and not -340. The lift is needed because fmod keeps the
// sign of its first argument.
float shortestTurn(float from, float to) {
    float diff = std::fmod(to - from + 180.0f, 360.0f);
    if (diff < 0.0f) {
        diff += 360.0f;
    }
    return diff - 180.0f;
}

}  // namespace

// Moves each keyed value from what the skeleton holds now towards the keyed target by alpha, so 1
// replaces it and 0.25 goes a quarter of the way. The result therefore depends on what was applied
// before. Targets index the bones or slots directly, so the animation has to fit this skeleton.
// With discrete false, attachments and draw order are left alone.
void applyAnimation(const Animation& animation, Skeleton& skeleton, float time, float alpha, bool discrete) {
    std::vector<Bone>& bones = skeleton.getBones();
    std::vector<Slot>& slots = skeleton.getSlots();
    // Four floats for the widest timeline read here, colour.
    float v[4];
    for (const Timeline& t : animation.timelines) {
        switch (t.type) {
            case TimelineType::Rotate: {
                if (!sample(t, time, v)) {
                    break;
                }
                Bone& bone = bones[static_cast<size_t>(t.target)];
                // Rotation keys are offsets from the setup pose held in bone.data, as are
                // translation and shear keys.
                const float target = bone.data->rotation + v[0];
                // Taking the short way matters near the wrap: from 170 towards -170 at alpha 0.5
                // the bone goes to 180, not back through 0.
                bone.rotation += shortestTurn(bone.rotation, target) * alpha;
                break;
            }
            case TimelineType::Translate: {
                if (!sample(t, time, v)) {
                    break;
                }
                Bone& bone = bones[static_cast<size_t>(t.target)];
                bone.x += (bone.data->x + v[0] - bone.x) * alpha;
                bone.y += (bone.data->y + v[1] - bone.y) * alpha;
                break;
            }
            case TimelineType::Scale: {
                if (!sample(t, time, v)) {
                    break;
                }
                Bone& bone = bones[static_cast<size_t>(t.target)];
                // Scale keys multiply the setup scale, so a key of 1 means the setup size.
                bone.scaleX += (bone.data->scaleX * v[0] - bone.scaleX) * alpha;
                bone.scaleY += (bone.data->scaleY * v[1] - bone.scaleY) * alpha;
                break;
            }
            case TimelineType::Shear: {
                if (!sample(t, time, v)) {
                    break;
                }
                Bone& bone = bones[static_cast<size_t>(t.target)];
                bone.shearX += (bone.data->shearX + v[0] - bone.shearX) * alpha;
                bone.shearY += (bone.data->shearY + v[1] - bone.shearY) * alpha;
                break;
            }
            case TimelineType::Color: {
                if (!sample(t, time, v)) {
                    break;
                }
                // Colour keys are absolute; no setup value is added.
                SkeletonColor& c = slots[static_cast<size_t>(t.target)].color;
                c.r += (v[0] - c.r) * alpha;
                c.g += (v[1] - c.g) * alpha;
                c.b += (v[2] - c.b) * alpha;
                c.a += (v[3] - c.a) * alpha;
                break;
            }
            case TimelineType::Attachment: {
                const int i = keyAt(t.times, time);
                // A name cannot be blended halfway, so the key in force is taken whole, and just
                // when the caller asks for discrete changes.
                if (!discrete || i < 0) {
                    break;
                }
                const std::string& name = t.names[static_cast<size_t>(i)];
                // An empty name is a key that hides the slot's attachment.
                slots[static_cast<size_t>(t.target)].attachment =
                    name.empty() ? nullptr : skeleton.getAttachment(t.target, name);
                break;
            }
            case TimelineType::DrawOrder: {
                const int i = keyAt(t.times, time);
                if (!discrete || i < 0) {
                    break;
                }
                const std::vector<int>& order = t.drawOrders[static_cast<size_t>(i)];
                std::vector<int>& drawOrder = skeleton.getDrawOrder();
                // An empty order stands for slots in index order. An order whose length differs
                // from the skeleton's is ignored.
                if (order.empty()) {
                    for (size_t k = 0; k < drawOrder.size(); ++k) {
                        drawOrder[k] = static_cast<int>(k);
                    }
                } else if (order.size() == drawOrder.size()) {
                    drawOrder = order;
                }
                break;
            }
            case TimelineType::Event:
                break;  // fired by the animation state, not posed
        }
    }
}

float TrackEntry::getAnimationTime() const {
    if (animation == nullptr) {
        return 0.0f;
    }
    const float duration = animation->duration;
    if (loop && duration > 0.0f) {
        float t = std::fmod(trackTime, duration);
        if (t < 0.0f) {
            t += duration;
        }
        return t;
    }
    return std::clamp(trackTime, 0.0f, duration);
}

// Looked up by the two names in order, so a time set for walk to run says nothing about run to
// walk. Unlisted pairs and null animations get the default.
float AnimationStateData::getMix(const Animation* from, const Animation* to) const {
    if (from != nullptr && to != nullptr) {
        const auto it = mixes_.find({from->name, to->name});
        if (it != mixes_.end()) {
            return it->second;
        }
    }
    return defaultMix;
}

// Null data is replaced by a fresh default object, so setCurrent can use data_ without a check.
AnimationState::AnimationState(std::shared_ptr<AnimationStateData> data)
    : data_(data ? std::move(data) : std::make_shared<AnimationStateData>()) {}

// Queues and drains nothing, so entries still on tracks are freed without End or Dispose events.
AnimationState::~AnimationState() {
    listener = nullptr;
    for (auto& track : tracks_) {
        if (track) {
            track->listener = nullptr;
        }
    }
}

std::unique_ptr<TrackEntry> AnimationState::newEntry(int track, const Animation* animation, bool loop) {
    auto entry = std::make_unique<TrackEntry>();
    entry->animation = animation;
    entry->trackIndex = track;
    entry->loop = loop;
    return entry;
}

void AnimationState::queue(AnimationEventType type, TrackEntry* entry, const SkeletonEvent* event) {
    Pending p{type, entry, {}};
    if (event != nullptr) {
        // Copied, so delivery does not depend on the caller's event object.
        p.event = *event;
    }
    pending_.push_back(std::move(p));
}

// Takes ownership of an entry, its fade source and all that is queued behind it, and queues a
// Dispose for each. The entries move to disposed_ instead of being freed, which keeps the raw
// pointers in pending_ valid until drain has finished.
void AnimationState::disposeChain(std::unique_ptr<TrackEntry> entry) {
    while (entry) {
        if (entry->mixingFrom) {
            disposeChain(std::move(entry->mixingFrom));
        }
        std::unique_ptr<TrackEntry> next = std::move(entry->next);
        queue(AnimationEventType::Dispose, entry.get());
        disposed_.push_back(std::move(entry));
        entry = std::move(next);
    }
}

// Puts an entry on a track and queues the events, leaving delivery to the caller. Replacing A by B
// without a mix queues Interrupt A, End A, Dispose A, Start B. With a mix, A lives on as B's
// mixingFrom, and its End and Dispose come when update finishes the fade.
void AnimationState::setCurrent(int track, std::unique_ptr<TrackEntry> entry) {
    if (static_cast<int>(tracks_.size()) <= track) {
        // Skipped track numbers become null slots, which is why the track loops test for null.
        tracks_.resize(static_cast<size_t>(track) + 1);
    }
    std::unique_ptr<TrackEntry>& slot = tracks_[static_cast<size_t>(track)];
    if (slot) {
        std::unique_ptr<TrackEntry> old = std::move(slot);
        queue(AnimationEventType::Interrupt, old.get());
        // What was queued behind the old entry goes with it.
        disposeChain(std::move(old->next));
        const float mix = data_->getMix(old->animation, entry->animation);
        if (mix > 0.0f && old->animation != nullptr) {
            // Only the newest pair mixes; an older fade still running is cut.
            if (old->mixingFrom) {
                queue(AnimationEventType::End, old->mixingFrom.get());
                disposeChain(std::move(old->mixingFrom));
            }
            entry->mixDuration = mix;
            entry->mixTime = 0.0f;
            entry->mixingFrom = std::move(old);
        } else {
            queue(AnimationEventType::End, old.get());
            disposeChain(std::move(old));
        }
    }
    TrackEntry* raw = entry.get();
    slot = std::move(entry);
    queue(AnimationEventType::Start, raw);
}

TrackEntry* AnimationState::setAnimation(int track, const Animation* animation, bool loop) {
    if (animation == nullptr || track < 0) {
        return nullptr;
    }
    std::unique_ptr<TrackEntry> entry = newEntry(track, animation, loop);
    TrackEntry* raw = entry.get();
    setCurrent(track, std::move(entry));
    drain();
    return raw;
}

// A positive delay is the track time of the preceding entry at which this one starts. Zero or less
// counts back from that entry's duration: with duration 2, -0.5 becomes 1.5 and 0 becomes 2. On an
// empty track the entry becomes current at once, and a positive delay holds back its own time in
// update.
TrackEntry* AnimationState::addAnimation(int track, const Animation* animation, bool loop, float delay) {
    if (animation == nullptr || track < 0) {
        return nullptr;
    }
    TrackEntry* last = getCurrent(track);
    if (last == nullptr) {
        TrackEntry* entry = setAnimation(track, animation, loop);
        entry->delay = std::max(0.0f, delay);
        return entry;
    }
    while (last->next) {
        last = last->next.get();
    }
    std::unique_ptr<TrackEntry> entry = newEntry(track, animation, loop);
    if (delay <= 0.0f) {
        const float duration = last->animation != nullptr ? last->animation->duration : 0.0f;
        delay = std::max(0.0f, duration + delay);
    }
    entry->delay = delay;
    TrackEntry* raw = entry.get();
    last->next = std::move(entry);
    return raw;
}

// The slot stays, now null, so other track numbers do not shift. It is emptied before drain runs,
// so listeners already find the track free.
void AnimationState::clearTrack(int track) {
    if (track < 0 || track >= static_cast<int>(tracks_.size()) || !tracks_[static_cast<size_t>(track)]) {
        return;
    }
    std::unique_ptr<TrackEntry> old = std::move(tracks_[static_cast<size_t>(track)]);
    queue(AnimationEventType::End, old.get());
    disposeChain(std::move(old));
    drain();
}

void AnimationState::clearTracks() {
    for (int i = 0; i < static_cast<int>(tracks_.size()); ++i) {
        clearTrack(i);
    }
}

TrackEntry* AnimationState::getCurrent(int track) const {
    if (track < 0 || track >= static_cast<int>(tracks_.size())) {
        return nullptr;
    }
    return tracks_[static_cast<size_t>(track)].get();
}

// Queues the events passed in the last step. Ranges exclude their start and include their end, and
// lastAnimationTime_ carries the end over to the next call, so a key on the border between two
// updates fires once.
void AnimationState::fireTimelineEvents(TrackEntry& entry) {
    const Animation* animation = entry.animation;
    if (animation == nullptr || entry.trackTime <= entry.lastTrackTime_) {
        return;  // events fire going forwards only
    }
    const float duration = animation->duration;
    auto fireRange = [&](float after, float upTo) {
        for (const Timeline& t : animation->timelines) {
            if (t.type != TimelineType::Event) {
                continue;
            }
            for (size_t k = 0; k < t.times.size(); ++k) {
                if (t.times[k] > after && t.times[k] <= upTo) {
                    queue(AnimationEventType::Event, &entry, &t.events[k]);
                }
            }
        }
    };
    if (entry.loop && duration > 0.0f) {
        const double lastLoop = std::floor(static_cast<double>(entry.lastTrackTime_) / duration);
        const double nowLoop = std::floor(static_cast<double>(entry.trackTime) / duration);
        float after = entry.lastAnimationTime_;
        // A huge step would take forever to walk loop by loop; events of skipped passes are not worth that.
        const double passes = std::min(nowLoop - lastLoop, 2.0);
        // One turn for each loop end crossed. With duration 2 and a step from 1.5 to 2.5, keys
        // after 1.5 up to 2 fire, then Complete, then keys up to 0.5.
        for (double i = 0; i < passes; ++i) {
            fireRange(after, duration);
            queue(AnimationEventType::Complete, &entry);
            // Below zero, so that a key at time 0 counts as passed in the new loop.
            after = -1.0f;
        }
        const float now = entry.getAnimationTime();
        fireRange(after, now);
        entry.lastAnimationTime_ = now;
        return;
    }
    const float now = std::min(entry.trackTime, duration);
    fireRange(entry.lastAnimationTime_, now);
    // True just in the step that crosses the end, so holding the last pose does not repeat
    // Complete.
    if (entry.lastTrackTime_ < duration && entry.trackTime >= duration) {
        queue(AnimationEventType::Complete, &entry);
    }
    entry.lastAnimationTime_ = now;
}

void AnimationState::update(float dt) {
    dt *= timeScale;
    for (size_t i = 0; i < tracks_.size(); ++i) {
        TrackEntry* entry = tracks_[i].get();
        if (entry == nullptr) {
            continue;
        }
        float step = dt * entry->timeScale;
        if (entry->delay > 0.0f) {
            // A delay of 0.3 with a step of 0.5 leaves -0.2, so the entry starts and moves by the
            // remaining 0.2.
            entry->delay -= step;
            if (entry->delay > 0.0f) {
                continue;
            }
            step = -entry->delay;
            entry->delay = 0.0f;
        }
        // Saved before the time moves, since fireTimelineEvents compares the two.
        entry->lastTrackTime_ = entry->trackTime;
        entry->trackTime += step;
        fireTimelineEvents(*entry);
        if (entry->next && entry->trackTime >= entry->next->delay) {
            const float overflow = entry->trackTime - entry->next->delay;
            // Detached first, because setCurrent disposes of whatever still hangs behind the old
            // entry. Entries queued after this one travel along in its own next.
            std::unique_ptr<TrackEntry> next = std::move(entry->next);
            next->delay = 0.0f;
            // The new entry starts with the time by which its start was overshot: a delay of 1.5
            // reached at 1.6 starts it at 0.1, and the second event pass covers that stretch.
            next->trackTime = overflow;
            next->lastTrackTime_ = 0.0f;
            TrackEntry* raw = next.get();
            setCurrent(static_cast<int>(i), std::move(next));
            entry = raw;
            fireTimelineEvents(*entry);
        }
        if (entry->mixingFrom) {
            // The outgoing entry keeps moving for its pose alone; its timeline events no longer
            // fire.
            TrackEntry* from = entry->mixingFrom.get();
            from->lastTrackTime_ = from->trackTime;
            from->trackTime += dt * from->timeScale;
            // The absolute value lets a fade finish even when the entry runs backwards.
            entry->mixTime += std::fabs(step);
            if (entry->mixTime >= entry->mixDuration) {
                std::unique_ptr<TrackEntry> done = std::move(entry->mixingFrom);
                queue(AnimationEventType::End, done.get());
                disposeChain(std::move(done));
            }
        }
    }
    // Delivered after the loop, so a listener that sets or clears tracks cannot disturb the walk
    // over tracks_.
    drain();
}

void AnimationState::apply(Skeleton& skeleton) {
    // applyAnimation starts from current values, so bones and draw order go back to setup first;
    // otherwise partial alphas would build up from frame to frame. Tracks then apply in ascending
    // order, later ones over earlier ones.
    skeleton.setBonesToSetupPose();
    std::vector<int>& order = skeleton.getDrawOrder();
    for (size_t k = 0; k < order.size(); ++k) {
        order[k] = static_cast<int>(k);
    }
    for (const auto& track : tracks_) {
        const TrackEntry* entry = track.get();
        if (entry == nullptr || entry->delay > 0.0f || entry->animation == nullptr) {
            continue;
        }
        float mix = 1.0f;
        if (entry->mixingFrom && entry->mixDuration > 0.0f) {
            const TrackEntry* from = entry->mixingFrom.get();
            // The old animation is posed first at its own alpha, then the new one moves that pose
            // by its share. At 0.05 of a 0.2 fade the share is 0.25, so rotations of 40 and 80
            // give 50 when both alphas are 1. The new entry's attachments and draw order take over
            // from the halfway point.
            mix = std::min(1.0f, entry->mixTime / entry->mixDuration);
            // No null check is needed on from->animation: setCurrent keeps an entry for mixing
            // only if it has one.
            applyAnimation(*from->animation, skeleton, from->getAnimationTime(), from->alpha, true);
        }
        applyAnimation(*entry->animation, skeleton, entry->getAnimationTime(), entry->alpha * mix, mix >= 0.5f);
    }
}

void AnimationState::drain() {
    if (draining_) {
        return;  // a listener changed the state: its events join the running drain
    }
    draining_ = true;
    // Walked by index and copied out, because a listener may queue more events and make the vector
    // reallocate. Those are delivered in this same loop.
    for (size_t i = 0; i < pending_.size(); ++i) {
        const Pending p = pending_[i];
        const SkeletonEvent* event = p.type == AnimationEventType::Event ? &p.event : nullptr;
        // The entry's own listener hears of each event before the state's. The event pointer
        // refers to the local copy and is good for the duration of the call.
        if (p.entry->listener) {
            p.entry->listener(p.type, p.entry, event);
        }
        if (listener) {
            listener(p.type, p.entry, event);
        }
    }
    pending_.clear();
    // Frees the parked entries, which is possible now that no pending event points at them.
    // Pointers to them end here.
    disposed_.clear();
    draining_ = false;
}

}  // namespace engine
