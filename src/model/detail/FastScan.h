#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/PixelImage.h"
#include "model/Tintel.h"

namespace engine {
class Image;
}

namespace model::detail {

/// Number of 15-bit colour boxes (the top 5 bits of each channel).
inline constexpr int kBoxCount = 1 << 15;

inline constexpr uint32_t boxOf(uint8_t r, uint8_t g, uint8_t b) {
    return (uint32_t(r >> 3) << 10) | (uint32_t(g >> 3) << 5) | uint32_t(b >> 3);
}

/// How the palette was found: the flat box path, or the octree built from every distinct colour (needed only when
/// two equally small nodes compete for the last merge).
enum class ScanPath { Auto, Exact };

struct ScanReport {
    bool usedExact = false;
    int paletteSize = 0;
    int mergeLevel = 0;  // flat path: the level whose nodes the merging stopped in, 0 when every box is a colour
};

/// pixelScan2 with a choice of path; both give the same picture.
std::unique_ptr<PixelImage> scanImage(const engine::Image& image, int maxColors, int blockSize, ScanPath path,
                                      ScanReport* report);

/// The readable view of an image's pixels; valid is false when the buffer is shorter than its size says.
struct PixelView {
    const uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 3;
    bool valid = false;
};
PixelView viewOf(const engine::Image& image);

}  // namespace model::detail
