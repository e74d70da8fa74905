// The sound layer over the engine's audio engine: mute flags, the effect registry and the background track.
#include <algorithm>

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "framework/utils/KZUtils.h"

namespace framework {

namespace {

// The mute flags have three states, and musicId is -1 while no track is held. Nothing here is
// locked.
struct SoundState {
    int musicMute = -1;  // -1: not read from the settings store yet
    int effectMute = -1;
    // The effect registry: two parallel sequences.
    std::vector<std::string> keys;
    // files[i] belongs to keys[i]. An index found in one is used on the other, so each insertion
    // or removal must touch both.
    std::vector<std::string> files;
    std::string musicFile;
    int musicId = -1;
    // The volume asked for, kept while the music is muted so that unmuting can bring it back.
    float musicVolume = 1.0f;
    bool musicPlaying = false;
};

SoundState& sound() {
    static SoundState state;
    return state;
}

engine::AudioEngine* audio() {
    return engine::AudioEngine::getInstance();
}

// Goes to the settings store only while the slot is still -1, then answers from the slot. A
// missing key counts as not muted, and a stored value other than 0 as muted.
int readMute(int& slot, const char* key) {
    if (slot < 0) {
        slot = engine::SettingsStore::getInstance()->getIntegerForKey(key, 0) != 0 ? 1 : 0;
    }
    return slot;
}

// Sets slot and store together, so readMute() sees the new value without going to the store again.
void writeMute(int& slot, const char* key, bool mute) {
    slot = mute ? 1 : 0;
    engine::SettingsStore* store = engine::SettingsStore::getInstance();
    store->setIntegerForKey(key, slot);
    store->flush();
}

// The id alone is not enough: a track that has ended leaves its old id behind, so the engine is
// asked for its state too. A paused track counts as active.
bool musicActive() {
    const SoundState& s = sound();
    return s.musicId >= 0 && audio()->getState(s.musicId) != engine::AudioState::None;
}

/// Every playing or paused sound except the background track.
template <typename Fn>
void forEachEffect(Fn fn) {
    const int music = sound().musicId;
    for (int id : audio()->getActiveIds()) {
        if (id != music) {
            fn(id);
        }
    }
}

}  // namespace

bool KZUtils::getIsBGMusicMute() {
    return readMute(sound().musicMute, "isBGMusicMute") == 1;
}

// Muting only takes the volume to 0. The track runs on, and unmuting makes it heard at the point
// it has reached, at the volume it was started with.
void KZUtils::setIsBGMusicMute(bool mute) {
    SoundState& s = sound();
    writeMute(s.musicMute, "isBGMusicMute", mute);
    if (musicActive()) {
        audio()->setVolume(s.musicId, mute ? 0.0f : s.musicVolume);
    }
}

bool KZUtils::getIsEffectMute() {
    return readMute(sound().effectMute, "isEffectMute") == 1;
}

// Reaches the sounds that are active now; those started later get their volume from the flag in
// playEffect().
void KZUtils::setIsEffectMute(bool mute) {
    writeMute(sound().effectMute, "isEffectMute", mute);
    forEachEffect([mute](int id) { audio()->setVolume(id, mute ? 0.0f : 1.0f); });
}

// Cuts the folder first and the last extension second, so "sound/a.b.mp3" gives "a.b", and the dot
// in "x.y/click" is not mistaken for an extension.
std::string KZUtils::effectKeyOf(std::string_view file) {
    size_t slash = file.rfind('/');
    std::string_view name = slash == std::string_view::npos ? file : file.substr(slash + 1);
    size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// A file that cannot be found is logged and leaves the registry as it was. A known key keeps its
// position and gets the new file, so keys stay unique.
void KZUtils::addEffect(const std::string& key, const std::string& file) {
    if (file.empty() || engine::FileUtils::getInstance()->fullPathForFilename(file).empty()) {
        engine::logDebug("KZUtils", "WARNING addEffect: Not found sound file: %s", file.c_str());
        return;
    }
    SoundState& s = sound();
    auto found = std::find(s.keys.begin(), s.keys.end(), key);
    if (found == s.keys.end()) {
        s.keys.push_back(key);
        s.files.push_back(file);
    } else {
        s.files[static_cast<size_t>(found - s.keys.begin())] = file;
    }
    audio()->preload(file);
}

void KZUtils::addEffect(const std::string& file) {
    addEffect(effectKeyOf(file), file);
}

// Goes by the key, not the path: once "a/click.mp3" is registered, "b/click.mp3" has the same key
// "click" and is passed over.
void KZUtils::addEffectOnce(const std::string& file) {
    if (!isEffectRegistered(effectKeyOf(file))) {
        addEffect(file);
    }
}

bool KZUtils::isEffectRegistered(const std::string& key) {
    const SoundState& s = sound();
    return std::find(s.keys.begin(), s.keys.end(), key) != s.keys.end();
}

// Returns the engine's id for the sound, or -1 for an unregistered key. While effects are muted
// the sound is still started, at volume 0, so the caller gets an id and unmuting can make it
// heard.
int KZUtils::playEffect(const std::string& key, bool loop, float volume) {
    const SoundState& s = sound();
    auto found = std::find(s.keys.begin(), s.keys.end(), key);
    if (found == s.keys.end()) {
        return -1;
    }
    const std::string& file = s.files[static_cast<size_t>(found - s.keys.begin())];
    return audio()->play(file, loop, getIsEffectMute() ? 0.0f : volume);
}

void KZUtils::stopEffect(int id) {
    audio()->stop(id);
}

void KZUtils::pauseAllEffect() {
    forEachEffect([](int id) { audio()->pause(id); });
}

void KZUtils::resumeAllEffect() {
    forEachEffect([](int id) { audio()->resume(id); });
}

// A paused sound gives false here; isEffectPlayingOrPaused() counts it.
bool KZUtils::isEffectPlaying(int id) {
    return audio()->getState(id) == engine::AudioState::Playing;
}

bool KZUtils::isEffectPlayingOrPaused(int id) {
    return audio()->getState(id) != engine::AudioState::None;
}

// The list holds file paths, not keys. The pairs to keep are collected in new vectors that replace
// both old ones together, which keeps the two sequences parallel.
void KZUtils::clearAllEffectExcept(const std::vector<std::string>& files) {
    SoundState& s = sound();
    std::vector<std::string> keys;
    std::vector<std::string> kept;
    for (size_t i = 0; i < s.keys.size(); ++i) {
        if (std::find(files.begin(), files.end(), s.files[i]) != files.end()) {
            keys.push_back(s.keys[i]);
            kept.push_back(s.files[i]);
        } else if (s.files[i] != s.musicFile) {
            // Reached only for files other than the background track's, whose data must stay
            // cached while it may be playing.
            audio()->uncache(s.files[i]);
        }
    }
    s.keys = std::move(keys);
    s.files = std::move(kept);
}

// Asking for the track that is already active does nothing, so it does not start again from the
// beginning. Otherwise the old track is stopped first, as its id is about to be overwritten. Muted
// music is started too, at volume 0.
void KZUtils::playBackgroundMusic(const std::string& file, float volume) {
    SoundState& s = sound();
    if (file == s.musicFile && musicActive()) {
        return;
    }
    if (s.musicId >= 0) {
        audio()->stop(s.musicId);
    }
    s.musicFile = file;
    s.musicVolume = volume;
    s.musicId = audio()->play(file, true, getIsBGMusicMute() ? 0.0f : volume);
    s.musicPlaying = s.musicId >= 0;
}

void KZUtils::stopBackgroundMusic() {
    SoundState& s = sound();
    if (s.musicId >= 0) {
        audio()->stop(s.musicId);
    }
    s.musicId = -1;
    // Also lets clearAllEffectExcept() uncache this file from now on.
    s.musicFile.clear();
    s.musicPlaying = false;
}

void KZUtils::pauseBackgroundMusic() {
    SoundState& s = sound();
    if (s.musicId >= 0) {
        audio()->pause(s.musicId);
        s.musicPlaying = false;
    }
}

void KZUtils::resumeBackgroundMusic() {
    SoundState& s = sound();
    if (s.musicId >= 0) {
        audio()->resume(s.musicId);
        s.musicPlaying = musicActive();
    }
}

// Gives -1 for a track that has ended, although its id is still stored.
int KZUtils::getBackgroundMusicId() {
    return musicActive() ? sound().musicId : -1;
}

// Silences by volume alone: nothing is paused and playback positions move on. The mute flags and
// musicVolume stay as they are, because resumeGameSound() works from them.
void KZUtils::pauseGameSound() {
    for (int id : audio()->getActiveIds()) {
        audio()->setVolume(id, 0.0f);
    }
}

// Goes by the mute flags, so whatever is muted stays silent.
void KZUtils::resumeGameSound() {
    const SoundState& s = sound();
    if (musicActive() && !getIsBGMusicMute()) {
        audio()->setVolume(s.musicId, s.musicVolume);
    }
    if (!getIsEffectMute()) {
        forEachEffect([](int id) { audio()->setVolume(id, 1.0f); });
    }
}

// Halts playback itself, music included, where pauseGameSound() only turns the volume down;
// resumeSound() is its counterpart.
void KZUtils::pauseSound3x() {
    audio()->pauseAll();
}

void KZUtils::resumeSound() {
    audio()->resumeAll();
}

// The music is stopped first, since the id needed for that is lost with the old state. The mute
// flags fall back to -1, so the next query reads the store again.
void KZUtils::resetSound() {
    stopBackgroundMusic();
    sound() = SoundState();
}

}  // namespace framework
