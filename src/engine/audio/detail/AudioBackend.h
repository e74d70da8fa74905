#pragma once

#include <memory>
#include <string>

namespace engine::detail {

/// The device side of AudioEngine: decoded sounds and the voices ("channels") that play them.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual bool isSilent() const = 0;
    /// Decodes the file's bytes; null with `error` set when they are not a sound.
    virtual std::shared_ptr<void> decode(const std::string& bytes, std::string& error) = 0;
    /// Starts a voice; returns its channel, or -1 when none is free.
    virtual int start(void* sound, bool loop, float volume) = 0;
    virtual void halt(int channel) = 0;
    virtual void pause(int channel) = 0;
    virtual void resume(int channel) = 0;
    virtual void setVolume(int channel, float volume) = 0;
    /// Playing or paused (a finished voice is free again).
    virtual bool isActive(int channel) const = 0;
    virtual bool isPaused(int channel) const = 0;
};

/// The mixer over the default audio device, or null (with the reason) when no device opens or one is held already.
std::unique_ptr<AudioBackend> openMixerBackend(std::string& error);
std::unique_ptr<AudioBackend> makeSilentBackend();

}  // namespace engine::detail
