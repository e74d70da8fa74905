#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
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

/// pixelScan2 with a choice of path; both give the same picture. Runs an ImageScan to its end.
std::unique_ptr<PixelImage> scanImage(const engine::Image& image, int maxColors, int blockSize, ScanPath path,
                                      ScanReport* report);

/// scanImage a short piece at a time, for a thread that must go on drawing frames: each step() does a bounded part
/// (a batch of rows of a pass over the pixels, a batch of the merges, the palette, the blocks) and answers true while
/// there is more. The image must outlive the scan.
class ImageScan {
public:
    ImageScan(const engine::Image& image, int maxColors, int blockSize, ScanPath path);
    ~ImageScan();
    ImageScan(const ImageScan&) = delete;
    ImageScan& operator=(const ImageScan&) = delete;

    bool step();
    /// The picture (null when the arguments or the image are unusable), after running whatever steps are left.
    std::unique_ptr<PixelImage> take(ScanReport* report = nullptr);

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// The share of a step's usual work that one step does: work / the divisor, at least 1. The divisor is 1 unless a
/// test sets a larger one to cut small images into many steps, at every boundary a large image would meet.
size_t stepShare(size_t work);
void setStepDivisor(size_t divisor);

/// Pixels and low-bit sums of one colour box.
struct Box {
    uint32_t count = 0;
    // Sums of the 3 low bits only (the high bits are the box's own), so that 32 bits never overflow.
    uint32_t lowR = 0;
    uint32_t lowG = 0;
    uint32_t lowB = 0;
};

/// pixelScan2 of an image that comes one row at a time, top first (3 bytes per pixel, or 4 with alpha): each row is
/// kept only as the 15-bit colour boxes of its pixels, so neither the image nor a copy of it has to be held. Gives
/// the same picture as pixelScan2 of the whole image whenever the palette follows from the boxes alone, which is
/// the usual case; otherwise finish() sets needWholeImage and the caller converts the whole image.
class RowScan {
public:
    RowScan(int width, int height, int bytesPerPixel);
    ~RowScan();
    RowScan(const RowScan&) = delete;
    RowScan& operator=(const RowScan&) = delete;

    /// The next row, width pixels.
    void addRow(const uint8_t* row);
    /// The picture once every row is in; null with needWholeImage set when the boxes cannot decide the palette. Runs
    /// whatever finishStep has left.
    std::unique_ptr<PixelImage> finish(int maxColors, int blockSize, bool& needWholeImage);
    /// finish() a piece at a time, with the same arguments: the palette, then the cells a batch of block rows at a
    /// time. True while there is more.
    bool finishStep(int maxColors, int blockSize);

private:
    template <int Bpp>
    void add(const uint8_t* row);
    void spill(uint32_t box);
    struct Finish;
    // A zeroed allocation, freed with the scan.
    class Zeroed {
    public:
        Zeroed() = default;
        ~Zeroed();
        Zeroed(const Zeroed&) = delete;
        Zeroed& operator=(const Zeroed&) = delete;
        void* allocate(size_t bytes);

    private:
        void* data_ = nullptr;
        size_t bytes_ = 0;  // mapped length, 0 when from the heap
    };

    int width_;
    int height_;
    int bpp_;
    int rowsDone_ = 0;
    Zeroed memory_;
    // Per box, 16 bits each of its pixel count and the sums of their low red, green and blue bits; emptied into
    // wide_ before they overflow. Boxes no pixel falls into cost no memory.
    uint64_t* packed_ = nullptr;
    uint16_t* ids_ = nullptr;  // every pixel's box, or kBoxCount when transparent
    std::vector<std::pair<uint32_t, Box>> wide_;
    std::vector<uint32_t> present_;  // every box met, in the order met
    std::vector<uint16_t> lows_;     // the current row's low bits
    std::unique_ptr<Finish> finish_;
};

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
