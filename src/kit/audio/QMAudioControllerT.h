#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "framework/utils/KZUtils.h"

namespace kit {

/// The playing state of one sound key, kept by the controller from the key's first preload or play.
struct ConParam {
    static constexpr int kIdle = 0;
    static constexpr int kWaiting = 1;  ///< waiting for its delay
    static constexpr int kTimed = 2;    ///< playing, stopped when its duration runs out
    static constexpr int kStarted = 3;  ///< started, no stop pending

    int soundId = -1;                ///< id of the effect last started for the key
    float duration = 0.0f;           ///< seconds of playing left when a duration applies
    float delay = 0.0f;              ///< seconds of waiting left before a delayed start
    std::string effectKey = "none";  ///< effect key of the file chosen last
    bool paused = false;             ///< while set, the tick leaves the key alone
    bool loop = true;
    int state = kIdle;
    float volume = 1.0f;
};

/// Plays sounds by key ("Common:button") from the record store of T: picks a file by the key's play mode, starts it
/// through the KZUtils sound operations, delays starts and cuts sounds off on a 0.1 s tick of the engine scheduler,
/// and refuses a key while a key it is blocked by is sounding.
///
/// T needs a static `T* Tem(const std::string& key)` (null when the key has no record) and the fields `key`,
/// `files` (paths joined by ":"), `playMode`, `duration` and `delay` (seconds), `loop`, `blockedBy` (keys joined by
/// ","), `volume`; `preloadGroup` also needs the store's `Lis(prefix)`. Main thread only.
template <class T>
class QMAudioControllerT : public engine::Ref {
public:
    /// The scheduler key of the tick.
    static constexpr const char* kTickKey = "QMAudioControllerT::tick";
    static constexpr float kTickInterval = 0.1f;

    QMAudioControllerT() = default;
    ~QMAudioControllerT() override {
        if (ticking) {
            engine::Director::getInstance()->getScheduler().unschedule(kTickKey, this);
        }
        conParams.clear();
        preloadCounts.clear();
        lastIndex.clear();
    }

    /// Plays the key with its record's fields; -1 (and nothing happens) when the key has no record.
    int play(const std::string& key) {
        const T* record = T::Tem(key);
        if (record == nullptr) {
            logNoRecord("play", key);
            return -1;
        }
        return play(key, record->duration, record->delay, record->loop, record, record->volume);
    }

    /// Plays the key's files with these parameters (seconds; a duration or delay of 0 or less means none). The
    /// record is looked up when null. Returns the key's sound id after the request (-1 while a delayed start waits
    /// and when the file did not start), or -1 when the key has no record or is blocked.
    int play(const std::string& key, float duration, float delay, bool loop, const T* record, float volume) {
        if (!ticking) {
            framework::KZUtils::randomize();
            engine::Director::getInstance()->getScheduler().schedule([this](float dt) { tick(dt); }, this, kTickKey,
                                                                     kTickInterval);
            ticking = true;
        }
        if (record == nullptr) {
            record = T::Tem(key);
            if (record == nullptr) {
                logNoRecord("play", key);
                return -1;
            }
        }
        if (isBlocked(*record)) {
            return -1;
        }
        preloadFiles(key, *record);
        const std::string path = getSoundFilePath(key, record);
        ConParam& param = getFreeConParam(key);
        param.state = delay > 0.0f ? ConParam::kWaiting : duration > 0.0f ? ConParam::kTimed : ConParam::kIdle;
        param.effectKey = framework::KZUtils::effectKeyOf(path);
        param.duration = duration;
        param.delay = delay;
        param.paused = false;
        param.loop = loop;
        param.volume = volume;
        if (param.state == ConParam::kIdle || param.state == ConParam::kTimed) {
            param.soundId = framework::KZUtils::playEffect(param.effectKey, loop, volume);
            if (param.state == ConParam::kIdle) {
                param.state = ConParam::kStarted;
            }
        }
        return param.soundId;
    }

    /// Registers the key's files with the sound layer, once per key (and once per file across keys).
    void preloadOne(const std::string& key) {
        const T* record = T::Tem(key);
        if (record == nullptr) {
            logNoRecord("preloadOne", key);
            return;
        }
        preloadFiles(key, *record);
    }

    /// Preloads every key of the store that begins with the group ("Common" or "Common:").
    void preloadGroup(const std::string& group) {
        std::vector<std::string> keys;  // Lis hands out a shared buffer: copy before preloading
        for (const T* record : T::Lis(group)) {
            keys.push_back(record->key);
        }
        for (const std::string& key : keys) {
            preloadOne(key);
        }
    }

    /// The file to play for the key this time, by the record's play mode: "Order" plays each in turn,
    /// "NoRepetitionRandom" a random one never the same twice in a row, anything else a random one. The record is
    /// looked up when null; "" when there is none.
    std::string getSoundFilePath(const std::string& key, const T* record = nullptr) {
        if (record == nullptr) {
            record = T::Tem(key);
            if (record == nullptr) {
                logNoRecord("getSoundFilePath", key);
                return "";
            }
        }
        std::vector<std::string> paths;
        split(record->files, ':', paths);  // never empty: "" is one empty piece
        const int n = static_cast<int>(paths.size());
        int chosen = framework::KZUtils::randomInt(n);
        if (record->playMode == "Order") {
            auto [last, fresh] = lastIndex.try_emplace(key, 0);
            if (!fresh) {
                // >= rather than ==: a reloaded record may have fewer files than the index went through.
                last->second = last->second + 1 >= n ? 0 : last->second + 1;
            }
            chosen = last->second;
        } else if (record->playMode == "NoRepetitionRandom") {
            auto [last, fresh] = lastIndex.try_emplace(key, chosen);
            if (!fresh) {
                if (n >= 2) {
                    std::vector<int> others;
                    for (int i = 0; i < n; ++i) {
                        if (i != last->second) {
                            others.push_back(i);
                        }
                    }
                    last->second =
                        others[static_cast<size_t>(framework::KZUtils::randomInt(static_cast<int>(others.size())))];
                    chosen = last->second;
                } else {
                    chosen = 0;
                }
            }
        }
        return paths[static_cast<size_t>(chosen)];
    }

    /// The key's state, created with its initial values when the key has none.
    ConParam& getFreeConParam(const std::string& key) { return conParams[key]; }

    /// Stops the key's last sound and cancels its pending start or cut-off; a key that never played is ignored.
    void stop(const std::string& key) {
        auto found = conParams.find(key);
        if (found == conParams.end()) {
            return;
        }
        found->second.paused = false;
        found->second.state = ConParam::kStarted;
        framework::KZUtils::stopEffect(found->second.soundId);
    }

    /// Plays one of the key's files as the background music (volume -1: the record's); a key without a record is
    /// ignored. The same file already playing as the music goes on.
    void playBackgroundMusic(const std::string& key, float volume = -1.0f) {
        const T* record = T::Tem(key);
        if (record == nullptr) {
            logNoRecord("playBackgroundMusic", key);
            return;
        }
        if (volume == -1.0f) {
            volume = record->volume;
        }
        framework::KZUtils::playBackgroundMusic(getSoundFilePath(key, record), volume);
    }

    /// Forgets every key but these and unloads every file the listed keys do not use; play orders start afresh.
    /// Sounds of forgotten keys are not stopped here (the sound layer stops what it unloads).
    void clearAllExcept(const std::vector<std::string>& keys) {
        std::vector<std::string> paths;
        for (const std::string& key : keys) {
            if (const T* record = T::Tem(key)) {
                split(record->files, ':', paths);
            }
        }
        for (auto it = conParams.begin(); it != conParams.end();) {
            it = std::find(keys.begin(), keys.end(), it->first) == keys.end() ? conParams.erase(it) : std::next(it);
        }
        framework::KZUtils::clearAllEffectExcept(paths);
        preloadCounts.clear();
        lastIndex.clear();
    }

    /// The same with the keys as texts ended by a null (a null first: no key is kept); texts after the first null
    /// are ignored.
    template <class... More>
    void clearAllExcept(const char* first, More... more) {
        const char* listed[] = {first, static_cast<const char*>(more)...};
        std::vector<std::string> keys;
        for (const char* key : listed) {
            if (key == nullptr) {
                break;
            }
            keys.emplace_back(key);
        }
        clearAllExcept(keys);
    }

    /// One step of dt seconds: starts delayed sounds whose delay ran out and stops sounds whose duration ran out.
    void tick(float dt) {
        for (auto& [key, param] : conParams) {
            if (param.paused) {
                continue;
            }
            if (param.state == ConParam::kWaiting) {
                param.delay -= dt;
                if (param.delay <= 0.0f) {
                    param.soundId = framework::KZUtils::playEffect(param.effectKey, param.loop, param.volume);
                    param.state = param.duration <= 0.0f ? ConParam::kStarted : ConParam::kTimed;
                }
            } else if (param.state == ConParam::kTimed) {
                param.duration -= dt;
                if (param.duration < 0.0f) {
                    framework::KZUtils::stopEffect(param.soundId);
                    param.state = ConParam::kStarted;
                }
            }
        }
    }

    /// Appends the pieces of text between the separators to out, empty pieces included.
    static void split(const std::string& text, char separator, std::vector<std::string>& out) {
        framework::KZUtils::split(text, separator, out);
    }

    /// The tick is scheduled (from the first play on).
    bool isTicking() const { return ticking; }
    /// Sound key -> its state.
    const std::map<std::string, ConParam>& getConParams() const { return conParams; }
    /// Sound file -> how many keys preloaded it.
    const std::map<std::string, int>& getPreloadCounts() const { return preloadCounts; }

private:
    static void logNoRecord(const char* function, const std::string& key) {
        engine::logDebug("KZUtils", "%s: %s", function, ("no sound record for key " + key).c_str());
    }

    bool isBlocked(const T& record) const {
        if (record.blockedBy.empty()) {
            return false;
        }
        std::vector<std::string> keys;
        split(record.blockedBy, ',', keys);
        for (const std::string& key : keys) {
            auto found = conParams.find(key);
            if (found != conParams.end() && (found->second.state == ConParam::kTimed ||
                                             framework::KZUtils::isEffectPlayingOrPaused(found->second.soundId))) {
                return true;
            }
        }
        return false;
    }

    void preloadFiles(const std::string& key, const T& record) {
        if (conParams.count(key) != 0) {
            return;
        }
        getFreeConParam(key);
        std::vector<std::string> paths;
        split(record.files, ':', paths);
        for (const std::string& path : paths) {
            auto [count, fresh] = preloadCounts.try_emplace(path, 0);
            if (fresh) {
                framework::KZUtils::addEffect(path);
            }
            ++count->second;
        }
    }

    bool ticking = false;
    std::map<std::string, ConParam> conParams;
    std::map<std::string, int> preloadCounts;
    std::map<std::string, int> lastIndex;
};

}  // namespace kit
