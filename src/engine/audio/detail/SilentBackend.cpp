// The audio side without a device: files are recognised by their signature, voices are timed, nothing sounds.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>

#include "engine/audio/detail/AudioBackend.h"

namespace engine::detail {

namespace {

using Clock = std::chrono::steady_clock;

struct SilentSound {
    double seconds = 0.0;  // 0 when the length is not known
};

// The caller makes sure that four bytes exist at `at`. Going through unsigned char stops a byte
// such as 0xff from being sign-extended over the higher bits; bytes 44 ac 00 00 give 0xac44.
uint32_t readLittle32(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

// Length of a RIFF/WAVE file from its "fmt " byte rate and "data" size; false when the chunks are not sound.
bool wavSeconds(const std::string& bytes, double& seconds) {
    uint32_t byteRate = 0;
    uint64_t dataSize = 0;
    bool haveData = false;
    // Skips "RIFF", the 32-bit file size and "WAVE", so `at` starts on the first chunk header.
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t size = readLittle32(bytes, at + 4);
        // The byte rate lies 8 bytes into the chunk's body, after its 8-byte header. A "fmt "
        // chunk that is too short or cut off is passed over, which leaves byteRate at 0 and fails
        // the file below.
        if (bytes.compare(at, 4, "fmt ") == 0 && size >= 16 && at + 8 + 16 <= bytes.size()) {
            byteRate = readLittle32(bytes, at + 8 + 8);
        } else if (bytes.compare(at, 4, "data") == 0) {
            dataSize = std::min<uint64_t>(size, bytes.size() - (at + 8));  // a cut-off file plays what it has
            haveData = true;
        }
        // A chunk of size 5 moves on by 8 + 5 + 1 = 14 bytes.
        at += 8 + static_cast<size_t>(size) + (size & 1);  // chunks are padded to even sizes
    }
    // Also keeps the division below from dividing by zero.
    if (byteRate == 0 || !haveData) {
        return false;
    }
    // For example, 176400 data bytes at 88200 bytes a second last 2 seconds.
    seconds = static_cast<double>(dataSize) / byteRate;
    return true;
}

class SilentBackend final : public AudioBackend {
public:
    bool isSilent() const override { return true; }

    std::shared_ptr<void> decode(const std::string& bytes, std::string& error) override {
        auto sound = std::make_shared<SilentSound>();
        auto startsWith = [&bytes](const char* magic, size_t at = 0) {
            return bytes.size() >= at + std::strlen(magic) && bytes.compare(at, std::strlen(magic), magic) == 0;
        };
        // WAV is the one format whose length is worked out; the others are only recognised. The
        // last test of the chain looks for the eleven set bits that open an MPEG audio frame, for
        // an MP3 without an ID3 tag.
        if (startsWith("RIFF") && startsWith("WAVE", 8)) {
            if (!wavSeconds(bytes, sound->seconds)) {
                error = "damaged WAV file";
                return nullptr;
            }
        } else if (startsWith("OggS") || startsWith("fLaC") || startsWith("ID3") ||
                   (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xff &&
                    (static_cast<unsigned char>(bytes[1]) & 0xe0) == 0xe0)) {
            sound->seconds = 0.0;  // a compressed stream: its length would need decoding
        } else {
            error = "unrecognised audio format";
            return nullptr;
        }
        return sound;
    }

    int start(void* sound, bool loop, float) override {
        // Channels are numbered upwards and not taken from a fixed pool, so starting does not fail
        // for lack of a free voice.
        int channel = nextChannel_++;
        Voice& voice = voices_[channel];
        // The length is copied, so the voice does not need the decoded sound after this.
        voice.seconds = static_cast<SilentSound*>(sound)->seconds;
        voice.loop = loop;
        voice.since = Clock::now();
        return channel;
    }

    void halt(int channel) override { voices_.erase(channel); }

    void pause(int channel) override {
        auto it = voices_.find(channel);
        if (it != voices_.end() && !it->second.paused) {
            // Banks the time of the run that ends here. The paused check matters: a second pause
            // would add the same stretch again.
            it->second.played += std::chrono::duration<double>(Clock::now() - it->second.since).count();
            it->second.paused = true;
        }
    }

    void resume(int channel) override {
        auto it = voices_.find(channel);
        if (it != voices_.end() && it->second.paused) {
            it->second.paused = false;
            // Starts a new run, so the time spent paused is not counted as played.
            it->second.since = Clock::now();
        }
    }

    void setVolume(int, float) override {}

    bool isActive(int channel) const override {
        auto it = voices_.find(channel);
        if (it == voices_.end()) {
            return false;
        }
        const Voice& v = it->second;
        // A loop has no end and a paused voice's clock stands still, so neither can finish,
        // whatever time has passed.
        if (v.loop || v.paused) {
            return true;
        }
        // Banked time plus the current run: a 3-second sound with 1.5 banked that has run 1 second
        // since resuming is at 2.5 and still active.
        double played = v.played + std::chrono::duration<double>(Clock::now() - v.since).count();
        // With an unknown length, seconds is 0 and this is false at once, so such a voice ends at
        // the first query unless it loops or is paused.
        if (played < v.seconds) {
            return true;
        }
        // Finished voices are removed when queried, which is why voices_ is mutable. `v` refers
        // into the erased entry and must not be used after this.
        voices_.erase(it);
        return false;
    }

    bool isPaused(int channel) const override {
        auto it = voices_.find(channel);
        return it != voices_.end() && it->second.paused;
    }

private:
    struct Voice {
        double seconds = 0.0;
        bool loop = false;
        bool paused = false;
        double played = 0.0;  // seconds played before the last pause
        // Start of the current run; it has no meaning while the voice is paused, and resume sets
        // it anew.
        Clock::time_point since;
    };
    mutable std::map<int, Voice> voices_;
    int nextChannel_ = 0;
};

}  // namespace

std::unique_ptr<AudioBackend> makeSilentBackend() {
    return std::make_unique<SilentBackend>();
}

}  // namespace engine::detail
