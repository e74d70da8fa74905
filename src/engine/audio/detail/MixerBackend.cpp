// The audio device side over SDL2_mixer.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <climits>

#include "engine/audio/detail/AudioBackend.h"

namespace engine::detail {

namespace {

// The voice pool starts at 32 and doubles when full: 64, 128, then 256, where start gives up.
constexpr int kFirstVoices = 32;
constexpr int kMostVoices = 256;

// SDL_mixer has one device per process, so this flag is shared by all backends. openMixerBackend
// claims it and gives it back on each failure; after success the destructor does.
std::atomic<bool> gDeviceHeld{false};

int mixerVolume(float volume) {
    // Adding 0.5 rounds to nearest: with MIX_MAX_VOLUME at 128, a volume of 0.7 is 89.6 and
    // becomes 90, not 89.
    return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}

class MixerBackend final : public AudioBackend {
public:
    // Undoes openMixerBackend in reverse order. The flag is cleared last, so no other engine can
    // claim the device while it is still closing.
    ~MixerBackend() override {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        gDeviceHeld = false;
    }

    bool isSilent() const override { return false; }

    std::shared_ptr<void> decode(const std::string& bytes, std::string& error) override {
        // SDL_RWFromConstMem takes its size as an int, so a larger buffer could not be passed on
        // correctly.
        if (bytes.size() > static_cast<size_t>(INT_MAX)) {
            error = "file too large";
            return nullptr;
        }
        SDL_RWops* input = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        // The 1 makes Mix_LoadWAV_RW close the input itself, also when loading fails. The chunk
        // holds its own decoded samples, so `bytes` need not outlive this call.
        Mix_Chunk* chunk = input ? Mix_LoadWAV_RW(input, 1) : nullptr;
        if (!chunk) {
            error = Mix_GetError();
            return nullptr;
        }
        // The chunk has to go back through Mix_FreeChunk, so the deleter travels with the untyped
        // pointer.
        return std::shared_ptr<void>(chunk, [](void* p) { Mix_FreeChunk(static_cast<Mix_Chunk*>(p)); });
    }

    int start(void* sound, bool loop, float volume) override {
        // Pick the free voice ourselves so that its volume is right from the first sample.
        int channel = freeChannel();
        if (channel < 0) {
            // An argument of -1 only asks for the current number of channels.
            int count = Mix_AllocateChannels(-1);
            if (count >= kMostVoices) {
                return -1;
            }
            // Growing the pool leaves the voices that are already playing untouched.
            Mix_AllocateChannels(std::min(count * 2, kMostVoices));
            channel = freeChannel();
            if (channel < 0) {
                return -1;
            }
        }
        Mix_Volume(channel, mixerVolume(volume));
        // A loop count of -1 repeats until halted; 0 plays the sound once.
        return Mix_PlayChannel(channel, static_cast<Mix_Chunk*>(sound), loop ? -1 : 0);
    }

    void halt(int channel) override { Mix_HaltChannel(channel); }
    void pause(int channel) override { Mix_Pause(channel); }
    void resume(int channel) override { Mix_Resume(channel); }
    void setVolume(int channel, float volume) override { Mix_Volume(channel, mixerVolume(volume)); }
    bool isActive(int channel) const override { return Mix_Playing(channel) != 0; }  // paused voices count
    bool isPaused(int channel) const override { return Mix_Paused(channel) != 0; }

private:
    static int freeChannel() {
        int count = Mix_AllocateChannels(-1);
        for (int channel = 0; channel < count; ++channel) {
            // Mix_Playing also counts paused voices, so a paused sound does not lose its channel
            // to a new one.
            if (!Mix_Playing(channel)) {
                return channel;
            }
        }
        return -1;
    }
};

}  // namespace

std::unique_ptr<AudioBackend> openMixerBackend(std::string& error) {
    // The exchange tests and claims in one step, so two engines opening at the same time cannot
    // both get the device.
    if (gDeviceHeld.exchange(true)) {
        error = "another audio engine holds the device";
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        gDeviceHeld = false;
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC);  // formats missing here simply fail to decode later
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        error = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        gDeviceHeld = false;
        return nullptr;
    }
    Mix_AllocateChannels(kFirstVoices);
    // From here the backend's destructor is responsible for closing the device and releasing the
    // flag.
    return std::make_unique<MixerBackend>();
}

}  // namespace engine::detail
