// PNG and JPEG decoding of untrusted bytes: never crashes, and a decoded image has the size it claims.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/platform/Image.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogSink([](engine::LogLevel, const std::string&, const std::string&) {});
    // Keeps each input's memory small; larger pictures are refused like any other bad input.
    engine::Image::setMaxPixels(4u * 1000 * 1000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    engine::Image image;
    if (!image.initWithImageData(bytes.data(), bytes.size())) {
        return 0;
    }
    const size_t expected = static_cast<size_t>(image.getWidth()) * static_cast<size_t>(image.getHeight()) *
                            static_cast<size_t>(image.getBytesPerPixel());
    if (image.getWidth() <= 0 || image.getHeight() <= 0 || image.getDataLen() != expected) {
        std::abort();
    }
    image.premultiplyAlpha();
    return 0;
}
