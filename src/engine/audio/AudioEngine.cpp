/*
 * Plays sound files by id on top of a backend that decodes them and runs the voices. play goes
 * through load, which resolves the name to a full path and keeps the decoded data in cache_, then
 * records the voice in sounds_ under a new id that the other calls look up. There is no callback
 * when a sound ends: stale entries are dropped when the state is queried or a channel is handed
 * out again. Voices use the cached data through a raw pointer, so they are halted before cache
 * entries go.
 */
#include "engine/audio/AudioEngine.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/detail/AudioBackend.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine {

namespace {

constexpr const char* kTag = "AudioEngine";

std::unique_ptr<AudioEngine> gInstance;

}  // namespace

AudioEngine* AudioEngine::getInstance() {
    if (!gInstance) {
        gInstance = std::make_unique<AudioEngine>();
    }
    return gInstance.get();
}

// Pointers from earlier getInstance calls are invalid after this; the next call builds a new
// engine.
void AudioEngine::destroyInstance() {
    gInstance.reset();
}

AudioEngine::AudioEngine(Backend backend) {
    if (backend == Backend::Automatic) {
        std::string error;
        backend_ = detail::openMixerBackend(error);
        if (!backend_) {
            logDebug(kTag, "no audio device (%s); sounds are silent", error.c_str());
        }
    }
    // Reached both when Silent was asked for and when the device did not open, so backend_ is set
    // from here on and the other methods use it unchecked.
    if (!backend_) {
        backend_ = detail::makeSilentBackend();
    }
}

AudioEngine::~AudioEngine() {
    // Voices stop before the decoded data they play goes, and both before the device closes.
    uncacheAll();
}

bool AudioEngine::isSilent() const {
    return backend_->isSilent();
}

// Returns null after logging the reason. `path` receives the resolved full path, which play stores
// so that uncache can find the file's voices.
std::shared_ptr<void> AudioEngine::load(const std::string& file, std::string& path) {
    path = FileUtils::getInstance()->fullPathForFilename(file);
    if (path.empty()) {
        logError(kTag, "sound file not found: \"%s\"", file.c_str());
        return nullptr;
    }
    // Keyed by full path, so different names that resolve to the same file share one decoded copy.
    if (auto it = cache_.find(path); it != cache_.end()) {
        return it->second;
    }
    std::string bytes;
    if (!FileUtils::getInstance()->getContents(path, bytes)) {
        logError(kTag, "cannot read sound file \"%s\"", path.c_str());
        return nullptr;
    }
    std::string error;
    std::shared_ptr<void> sound = backend_->decode(bytes, error);
    if (!sound) {
        logError(kTag, "cannot decode sound file \"%s\": %s", path.c_str(), error.c_str());
        return nullptr;
    }
    cache_.emplace(path, sound);
    return sound;
}

bool AudioEngine::preload(const std::string& file) {
    std::string path;
    return load(file, path) != nullptr;
}

namespace {
// Volumes live in 0..1; a NaN would pass std::clamp and reach the mixer's integer conversion.
float saneVolume(float volume) {
    return std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}
}  // namespace

int AudioEngine::play(const std::string& file, bool loop, float volume) {
    std::string path;
    std::shared_ptr<void> sound = load(file, path);
    if (!sound) {
        return -1;
    }
    volume = saneVolume(volume);
    // The backend gets a bare pointer; the entry in cache_ is what keeps the data alive while the
    // voice plays.
    int channel = backend_->start(sound.get(), loop, volume);
    if (channel < 0) {
        logError(kTag, "no free voice to play \"%s\"", path.c_str());
        return -1;
    }
    // A voice that was handed out again belonged to a sound that has finished.
    for (auto it = sounds_.begin(); it != sounds_.end();) {
        // Otherwise an old id would control the new sound: if id 3 finished on channel 0 and id 4
        // now gets channel 0, stop(3) would halt id 4.
        it = it->second.channel == channel ? sounds_.erase(it) : std::next(it);
    }
    if (nextId_ < 0) {
        nextId_ = 0;  // wrapped after two billion sounds; old ids are long gone
    }
    int id = nextId_++;
    sounds_[id] = Sound{channel, path, volume};
    return id;
}

void AudioEngine::collectFinished() const {
    for (auto it = sounds_.begin(); it != sounds_.end();) {
        it = backend_->isActive(it->second.channel) ? std::next(it) : sounds_.erase(it);
    }
}

// Also forgets the id when its voice has finished, which is why sounds_ is mutable. Activity is
// tested before pause because a paused voice still counts as active.
AudioState AudioEngine::getState(int id) const {
    auto it = sounds_.find(id);
    if (it == sounds_.end()) {
        return AudioState::None;
    }
    if (!backend_->isActive(it->second.channel)) {
        sounds_.erase(it);
        return AudioState::None;
    }
    return backend_->isPaused(it->second.channel) ? AudioState::Paused : AudioState::Playing;
}

void AudioEngine::stop(int id) {
    if (getState(id) != AudioState::None) {
        // A state other than None proves that the entry exists, so operator[] here cannot insert
        // an empty one. pause, resume and setVolume rely on the same check.
        backend_->halt(sounds_[id].channel);
        sounds_.erase(id);
    }
}

void AudioEngine::stopAll() {
    collectFinished();
    for (const auto& [id, sound] : sounds_) {
        backend_->halt(sound.channel);
    }
    sounds_.clear();
}

void AudioEngine::pause(int id) {
    if (getState(id) == AudioState::Playing) {
        backend_->pause(sounds_[id].channel);
    }
}

void AudioEngine::resume(int id) {
    if (getState(id) == AudioState::Paused) {
        backend_->resume(sounds_[id].channel);
    }
}

void AudioEngine::pauseAll() {
    // Walks a copy of the ids, because getState inside pause may erase from sounds_ during the
    // loop.
    for (int id : getActiveIds()) {
        pause(id);
    }
}

void AudioEngine::resumeAll() {
    for (int id : getActiveIds()) {
        resume(id);
    }
}

void AudioEngine::setVolume(int id, float volume) {
    if (getState(id) != AudioState::None) {
        Sound& sound = sounds_[id];
        // The cleaned value is stored, so getVolume reports what was applied: 1.5 reads back as 1
        // and NaN as 0.
        sound.volume = saneVolume(volume);
        backend_->setVolume(sound.channel, sound.volume);
    }
}

float AudioEngine::getVolume(int id) const {
    return getState(id) != AudioState::None ? sounds_.at(id).volume : 0.0f;
}

std::vector<int> AudioEngine::getActiveIds() const {
    collectFinished();
    std::vector<int> ids;
    ids.reserve(sounds_.size());
    // The map is ordered by id and ids count up with each play, which gives the oldest-first
    // order.
    for (const auto& entry : sounds_) {
        ids.push_back(entry.first);
    }
    return ids;
}

void AudioEngine::uncache(const std::string& file) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    if (path.empty()) {
        path = file;  // the file may be gone by now; its cached data is still known under the name
    }
    // Halts the file's voices before the cache entry below is erased, since they still read its
    // data.
    for (auto it = sounds_.begin(); it != sounds_.end();) {
        if (it->second.path == path) {
            backend_->halt(it->second.channel);
            it = sounds_.erase(it);
        } else {
            ++it;
        }
    }
    cache_.erase(path);
}

void AudioEngine::uncacheAll() {
    stopAll();
    cache_.clear();
}

bool AudioEngine::isCached(const std::string& file) const {
    std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    // Uses the same fallback to the bare name as uncache, so both look under the same key.
    return cache_.count(path.empty() ? file : path) != 0;
}

}  // namespace engine
