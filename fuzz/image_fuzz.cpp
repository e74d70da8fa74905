// PNG and JPEG decoding of untrusted bytes: never crashes, a decoded image has the size it claims and its header
// says the same, and a photo conversion of the bytes (row by row for JPEG) either gives a picture or a reason.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/platform/Image.h"
#include "model/PhotoPipeline.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogSink([](engine::LogLevel, const std::string&, const std::string&) {});
    // Keeps each input's memory small; larger pictures are refused like any other bad input.
    engine::Image::setMaxPixels(4u * 1000 * 1000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    model::PhotoOptions options;
    options.cells = 8;
    options.importSide = 64;  // a small scaled image keeps each input quick
    const model::PhotoResult result = model::PhotoPipeline::convertEncoded(bytes.data(), bytes.size(), options);
    if (result.ok() != result.error.empty() || result.ok() != (result.picture != nullptr)) {
        std::abort();  // a picture comes without a reason, a failure with one
    }
    engine::Image image;
    if (!image.initWithImageData(bytes.data(), bytes.size())) {
        return 0;
    }
    const size_t expected = static_cast<size_t>(image.getWidth()) * static_cast<size_t>(image.getHeight()) *
                            static_cast<size_t>(image.getBytesPerPixel());
    if (image.getWidth() <= 0 || image.getHeight() <= 0 || image.getDataLen() != expected) {
        std::abort();
    }
    int width = 0, height = 0;
    std::string error;
    if (!engine::Image::readSize(bytes.data(), bytes.size(), width, height, error) || width != image.getWidth() ||
        height != image.getHeight()) {
        std::abort();
    }
    image.premultiplyAlpha();
    return 0;
}
