#pragma once

#include <cstdint>
#include <vector>

#include "engine/platform/Image.h"
#include "model/PhotoPipeline.h"

namespace model::detail {

/// Whether the x86 vector loops may be used where the processor has them (the default). Tests turn them off to check
/// that the plain loops give the same pixels.
void setVectorKernelsAllowed(bool allowed);
bool vectorKernelsAllowed();

/// The source pixels (first .. first + count - 1) and their weights that make one output pixel along an axis.
struct AxisWeights {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<size_t> offset;
    std::vector<float> weight;
    std::vector<uint32_t> fixedWeight;  // the same weights in units of 1 / 1024, summing to exactly 1024
};
AxisWeights axisWeights(int srcLen, int dstLen);

/// The resampling of scaleImage one output row at a time, so that source rows can come from a decoder as they are
/// made. Output row oy reads the source rows firstRow(oy) .. firstRow(oy) + rowCount(oy) - 1; firstRow never
/// decreases, so a window of the last maxRows() source rows is enough.
class RowScaler {
public:
    /// Scales srcWidth x srcHeight pixels of bytesPerPixel (3: RGB, 4: RGBA) to width x height.
    RowScaler(int srcWidth, int srcHeight, int bytesPerPixel, int width, int height);

    bool valid() const { return maxRows_ > 0; }
    int firstRow(int oy) const { return vertical_.first[size_t(oy)]; }
    int rowCount(int oy) const { return vertical_.count[size_t(oy)]; }
    int maxRows() const { return maxRows_; }
    /// Writes output row oy (width pixels) from its source rows: rows[k] is source row firstRow(oy) + k.
    void scaleRow(int oy, const uint8_t* const* rows, uint8_t* out);

private:
    template <int Bpp>
    void floatRow(int oy, const uint8_t* const* rows, uint8_t* out);
    template <int Taps>
    void fixedRow(int oy, const uint8_t* const* rows, uint8_t* out);
    void pairsRow(int oy, const uint8_t* const* rows, uint8_t* out);

    int srcWidth_;
    int bpp_;
    int width_;
    int maxRows_ = 0;
    int taps_ = 0;  // 1 to 3: fixed point with that many horizontal weights per pixel; 0: floating point
    AxisWeights horizontal_;
    AxisWeights vertical_;
    std::vector<int> hFirst_;
    std::vector<uint32_t> hWeight_;
    std::vector<uint32_t> fixedRow_;
    // Horizontally scaled source rows (3 sums per output pixel), the source row each holds, and the horizontal
    // weights as 16-bit pairs per channel.
    size_t hStride_ = 0;
    std::vector<uint32_t> hRows_;
    std::vector<int> hTag_;
    std::vector<int16_t> hPairs_;
    std::vector<float> floatRow_;
};

/// Resamples the rectangle of the source to width x height pixels (same pixel format). Each axis is scaled on its
/// own: a shrinking axis averages the exact area every output pixel covers (box filter with fractional edges), a
/// growing axis interpolates linearly between pixel centres. With alpha, colours are weighted by alpha so transparent
/// pixels do not bleed their colour. The rectangle must lie inside the source and both sizes must be at least 1;
/// otherwise the result is an empty image.
engine::Image scaleImage(const engine::Image& source, const PixelRect& rect, int width, int height);

}  // namespace model::detail
