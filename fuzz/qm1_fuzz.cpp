// Picture file reader: never crashes, never reads past the text, and what it reads writes back stably.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/base/Log.h"
#include "model/PixelImage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogSink([](engine::LogLevel, const std::string&, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so ASan catches any read past the text.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto image = model::PixelImage::deserialize(std::string_view(bytes.data(), bytes.size()));
    if (!image) {
        return 0;
    }
    (void)image->getSortedImageData();
    (void)image->convertToGreyScaleImage();
    if (image->getDataMap().empty()) {
        return 0;  // written as two lines, which the reader refuses as too short
    }
    const std::string text = model::PixelImage::serialize(*image);
    const auto again = model::PixelImage::deserialize(text);
    if (!again || model::PixelImage::serialize(*again) != text) {
        std::abort();
    }
    return 0;
}
