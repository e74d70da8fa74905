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

/// How the palette is found. Auto: from the 15-bit colour boxes alone, which is exact unless equally small nodes
/// compete for the last merge; then FullHeap: the merging simulated over every distinct colour in flat arrays.
/// Octree: the tree of OctTreeNode objects and the public operations. All three give the same picture.
enum class ScanPath { Auto, FullHeap, Octree };

struct ScanReport {
    ScanPath path = ScanPath::Auto;  // the path that gave the palette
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
