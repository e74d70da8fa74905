#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

namespace detail {
class AudioBackend;
}

/// What a sound id is doing. None: the id is unknown, was stopped, or its sound finished.
enum class AudioState { None = -1, Playing, Paused };

/// Plays sound files (WAV, OGG, MP3, FLAC as the mixer library decodes them) over SDL2_mixer. When no audio device
/// can be opened it runs a silent backend with the same API: files are still checked, ids and states are still
/// tracked (a non-looping silent sound lasts as long as a WAV file says, or ends at once when its length is
/// unknown). Files are read through FileUtils (search paths and decrypting readers). Main thread only.
class AudioEngine {
public:
    enum class Backend { Automatic, Silent };

    /// The process-wide engine (a device when one opens, else silent).
    static AudioEngine* getInstance();
    static void destroyInstance();

    /// Automatic opens the default device (SDL_AUDIODRIVER chooses the driver); Silent never touches a device.
    /// Only one engine at a time holds the device; another one created meanwhile is silent.
    explicit AudioEngine(Backend backend = Backend::Automatic);
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    /// True when sounds go nowhere (no device, or the silent backend was asked for).
    bool isSilent() const;

    /// Loads and keeps the sound so that playing it later starts at once. False (and an error line) when the file
    /// is missing or cannot be decoded.
    bool preload(const std::string& file);
    /// Starts the sound (loading it first when needed); volume 0..1. Returns its id (0 or more), or -1 with an error
    /// line when the file is missing or cannot be decoded, or no voice is free.
    int play(const std::string& file, bool loop = false, float volume = 1.0f);
    void stop(int id);
    void stopAll();
    void pause(int id);
    void resume(int id);
    void pauseAll();
    void resumeAll();
    /// Volume 0..1 (clamped); ignored for ids that are not playing or paused.
    void setVolume(int id, float volume);
    /// The id's volume, or 0 when it is not playing or paused.
    float getVolume(int id) const;
    AudioState getState(int id) const;
    /// Ids that are playing or paused, oldest first.
    std::vector<int> getActiveIds() const;

    /// Stops every sound of the file and forgets its decoded data.
    void uncache(const std::string& file);
    /// Stops everything and forgets all decoded data.
    void uncacheAll();
    bool isCached(const std::string& file) const;

private:
    struct Sound {
        int channel;
        std::string path;
        float volume;
    };
    std::shared_ptr<void> load(const std::string& file, std::string& path);
    // Forgets ids whose sound has finished (their voices may be reused).
    void collectFinished() const;

    std::unique_ptr<detail::AudioBackend> backend_;
    std::map<std::string, std::shared_ptr<void>> cache_;  // full path -> decoded sound
    mutable std::map<int, Sound> sounds_;
    int nextId_ = 0;
};

}  // namespace engine
