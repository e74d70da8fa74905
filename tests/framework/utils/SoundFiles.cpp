/*
 * Builds a complete WAV file in memory: the fixed 44-byte header first, then one 16-bit sample
 * after another. The put helpers write the low byte first, whatever the machine's own byte order,
 * as the format demands.
 */
#include "SoundFiles.h"

#include <cmath>
#include <cstdint>

namespace frameworktest {

namespace {
void put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xffff));
    put16(out, static_cast<uint16_t>(v >> 16));
}
}  // namespace

std::string wavFile(double seconds) {
    const uint32_t rate = 8000;
    const auto samples = static_cast<uint32_t>(seconds * rate);
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes, so 36 header bytes remain: 0.5 s gives 4000
    // samples, 8000 data bytes and a size of 8036.
    put32(out, 36 + samples * 2);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, rate);
    put32(out, rate * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, samples * 2);
    for (uint32_t i = 0; i < samples; ++i) {
        // Goes through int16_t first, because converting a negative double straight to an unsigned
        // type is undefined.
        put16(out, static_cast<uint16_t>(static_cast<int16_t>(500 * std::sin(i * 0.1))));
    }
    return out;
}

}  // namespace frameworktest
