#pragma once

// The picture the board benchmarks share: 100 x 100 cells of 50 colours.
#include <cstdint>
#include <memory>

#include "model/PixelImage.h"

namespace bench {

constexpr int kSide = 100;
constexpr int kColors = 50;

inline model::Tintel colourOf(int c) {
    return {uint8_t(c * 5), uint8_t(255 - c * 5), uint8_t(c * 11)};
}

// Uneven bands, so every colour has another cell count and regions of each number are scattered.
inline std::unique_ptr<model::PixelImage> makePicture() {
    auto image = std::make_unique<model::PixelImage>(kSide, kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            image->addPixel(colourOf(((x * x + 3 * y * y + 7 * x * y) / 53) % kColors), {x, y});
        }
    }
    return image;
}

}  // namespace bench
