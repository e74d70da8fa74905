/*
 * Builds an RGB888 picture in memory, saves it through the engine's image class and returns the
 * bytes read back from disk.
 */
#include "import/ImportTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/platform/Image.h"
#include "support/TestSupport.h"

namespace importtest {

std::string writePhoto(const std::string& path, int w, int h) {
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<uint8_t>(x * 255 / w);
            p[1] = static_cast<uint8_t>(y * 255 / h);
            // Blocks 97 wide and 61 tall alternate between 220 and 30: pixel (100, 0) gives 1 + 0,
            // which is odd, so 220.
            p[2] = static_cast<uint8_t>(((x / 97) + (y / 61)) % 2 ? 220 : 30);
        }
    }
    engine::Image image;
    EXPECT_TRUE(image.initWithRawData(w, h, engine::Image::PixelFormat::RGB888, std::move(pixels)));
    EXPECT_TRUE(image.saveToFile(path));
    return testsupport::readFile(path);
}

}  // namespace importtest
