// Texture atlas text from outside: parsing never crashes or reads past the input, and every region it keeps lies
// inside its page.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/skeleton/SkeletonAtlas.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogSink([](engine::LogLevel, const std::string&, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<char> bytes(data, data + size);
    auto atlas = engine::SkeletonAtlas::parse(std::string_view(bytes.data(), bytes.size()), "", "fuzz", {});
    if (!atlas) {
        return 0;
    }
    for (const engine::AtlasRegion& r : atlas->getRegions()) {
        const engine::AtlasPage& page = atlas->getPages().at(static_cast<size_t>(r.page));
        if (r.u < 0.0f || r.v < 0.0f || r.u2 > 1.0f || r.v2 > 1.0f || page.width <= 0) {
            std::abort();
        }
    }
    return 0;
}
