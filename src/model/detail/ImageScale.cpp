#include "model/detail/ImageScale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace model::detail {
namespace {

// The source pixels (first .. first + count - 1) and their weights that make one output pixel along an axis.
struct AxisWeights {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<size_t> offset;
    std::vector<float> weight;
    std::vector<uint32_t> fixedWeight;  // the same weights in units of 1 / kOne, summing to exactly kOne
};

constexpr uint32_t kFixedBits = 10;
constexpr uint32_t kOne = 1u << kFixedBits;

void makeFixed(AxisWeights& aw) {
    aw.fixedWeight.resize(aw.weight.size());
    for (size_t i = 0; i < aw.first.size(); ++i) {
        const size_t off = aw.offset[i];
        uint32_t sum = 0;
        size_t largest = off;
        for (size_t k = off; k < off + size_t(aw.count[i]); ++k) {
            aw.fixedWeight[k] = uint32_t(std::lround(aw.weight[k] * float(kOne)));
            sum += aw.fixedWeight[k];
            largest = aw.weight[k] > aw.weight[largest] ? k : largest;
        }
        aw.fixedWeight[largest] += kOne - sum;
    }
}

AxisWeights axisWeights(int srcLen, int dstLen) {
    AxisWeights aw;
    aw.first.resize(size_t(dstLen));
    aw.count.resize(size_t(dstLen));
    aw.offset.resize(size_t(dstLen));
    const double scale = double(srcLen) / double(dstLen);
    for (int i = 0; i < dstLen; ++i) {
        aw.offset[size_t(i)] = aw.weight.size();
        if (dstLen <= srcLen) {
            // Box filter: each source pixel counts by how much of it the output pixel covers.
            const double a = i * scale;
            const double b = std::min(double(srcLen), (i + 1) * scale);
            const int j0 = int(std::floor(a));
            const int j1 = std::min(srcLen, int(std::ceil(b)));
            aw.first[size_t(i)] = j0;
            for (int j = j0; j < j1; ++j) {
                const double cover = std::min(b, double(j + 1)) - std::max(a, double(j));
                aw.weight.push_back(float(std::max(0.0, cover) / (b - a)));
            }
            aw.count[size_t(i)] = j1 - j0;
        } else {
            // Linear between the two nearest pixel centres, edges held.
            const double x = (i + 0.5) * scale - 0.5;
            const int j = int(std::floor(x));
            const float f = float(x - j);
            const int j0 = std::clamp(j, 0, srcLen - 1);
            const int j1 = std::clamp(j + 1, 0, srcLen - 1);
            aw.first[size_t(i)] = j0;
            if (j0 == j1) {
                aw.weight.push_back(1.0f);
                aw.count[size_t(i)] = 1;
            } else {
                aw.weight.push_back(1.0f - f);
                aw.weight.push_back(f);
                aw.count[size_t(i)] = 2;
            }
        }
    }
    makeFixed(aw);
    return aw;
}

uint8_t toByte(float v) {
    return uint8_t(std::clamp(int(v + 0.5f), 0, 255));
}

// Pixels with alpha in floating point, colours weighted by alpha.
template <int Bpp>
void resample(const uint8_t* base, size_t srcStride, int srcWidth, const AxisWeights& horizontal,
              const AxisWeights& vertical, int width, int height, uint8_t* pixels) {
    constexpr bool kAlpha = Bpp == 4;
    // One row of the rectangle after the vertical pass; with alpha the colours are premultiplied.
    std::vector<float> row(size_t(srcWidth) * Bpp);
    for (int oy = 0; oy < height; ++oy) {
        std::fill(row.begin(), row.end(), 0.0f);
        const size_t wOff = vertical.offset[size_t(oy)];
        for (int k = 0; k < vertical.count[size_t(oy)]; ++k) {
            const float w = vertical.weight[wOff + size_t(k)];
            const uint8_t* __restrict src = base + size_t(vertical.first[size_t(oy)] + k) * srcStride;
            float* __restrict r = row.data();
            if constexpr (kAlpha) {
                for (size_t x = 0; x < size_t(srcWidth); ++x, src += 4, r += 4) {
                    const float wa = w * float(src[3]);
                    r[0] += wa * float(src[0]);
                    r[1] += wa * float(src[1]);
                    r[2] += wa * float(src[2]);
                    r[3] += wa;
                }
            } else {
                for (size_t i = 0, n = row.size(); i < n; ++i) {
                    r[i] += w * float(src[i]);
                }
            }
        }
        uint8_t* dst = pixels + size_t(oy) * size_t(width) * Bpp;
        for (int ox = 0; ox < width; ++ox, dst += Bpp) {
            float acc[Bpp] = {};
            const float* weight = horizontal.weight.data() + horizontal.offset[size_t(ox)];
            const float* px = row.data() + size_t(horizontal.first[size_t(ox)]) * Bpp;
            for (int k = 0, n = horizontal.count[size_t(ox)]; k < n; ++k, px += Bpp) {
                for (int c = 0; c < Bpp; ++c) {
                    acc[c] += weight[k] * px[c];
                }
            }
            if constexpr (kAlpha) {
                const float a = acc[3];
                for (int c = 0; c < 3; ++c) {
                    dst[c] = a > 0.0f ? toByte(acc[c] / a) : 0;
                }
                dst[3] = toByte(a);
            } else {
                for (int c = 0; c < 3; ++c) {
                    dst[c] = toByte(acc[c]);
                }
            }
        }
    }
}

}  // namespace

// The horizontal weights as exactly Taps weights per output pixel (zeros added, the window moved inside the row), so
// the inner loop has a fixed length. Empty when some pixel needs more than Taps weights.
template <int Taps>
bool fixedTaps(const AxisWeights& aw, int srcLen, std::vector<int>& first, std::vector<uint32_t>& weight) {
    const size_t n = aw.first.size();
    first.assign(n, 0);
    weight.assign(n * Taps, 0);
    for (size_t i = 0; i < n; ++i) {
        const int count = aw.count[i];
        if (count > Taps || Taps > srcLen) {
            return false;
        }
        const int start = std::min(aw.first[i], srcLen - Taps);
        first[i] = start;
        for (int k = 0; k < count; ++k) {
            weight[i * Taps + size_t(aw.first[i] - start + k)] = aw.fixedWeight[aw.offset[i] + size_t(k)];
        }
    }
    return true;
}

// Opaque pixels in fixed point: the vertical pass keeps 10 fractional bits, the horizontal pass 10 more, so every
// sum stays within 32 bits and the loops vectorise.
template <int Taps>
void resampleRgb(const uint8_t* base, size_t srcStride, int srcWidth, const std::vector<int>& hFirst,
                 const std::vector<uint32_t>& hWeight, const AxisWeights& vertical, int width, int height,
                 uint8_t* pixels) {
    std::vector<uint32_t> row(size_t(srcWidth) * 3);
    constexpr uint32_t kHalf = 1u << (2 * kFixedBits - 1);
    for (int oy = 0; oy < height; ++oy) {
        std::fill(row.begin(), row.end(), 0u);
        const size_t wOff = vertical.offset[size_t(oy)];
        for (int k = 0; k < vertical.count[size_t(oy)]; ++k) {
            const uint32_t w = vertical.fixedWeight[wOff + size_t(k)];
            const uint8_t* __restrict src = base + size_t(vertical.first[size_t(oy)] + k) * srcStride;
            uint32_t* __restrict r = row.data();
            for (size_t i = 0, n = row.size(); i < n; ++i) {
                r[i] += w * src[i];
            }
        }
        uint8_t* __restrict dst = pixels + size_t(oy) * size_t(width) * 3;
        const uint32_t* __restrict rowData = row.data();
        for (size_t ox = 0; ox < size_t(width); ++ox, dst += 3) {
            const uint32_t* w = hWeight.data() + ox * Taps;
            const uint32_t* px = rowData + size_t(hFirst[ox]) * 3;
            uint32_t r = kHalf, g = kHalf, b = kHalf;
            for (int k = 0; k < Taps; ++k) {
                r += w[k] * px[3 * k];
                g += w[k] * px[3 * k + 1];
                b += w[k] * px[3 * k + 2];
            }
            dst[0] = uint8_t(std::min(r >> (2 * kFixedBits), 255u));
            dst[1] = uint8_t(std::min(g >> (2 * kFixedBits), 255u));
            dst[2] = uint8_t(std::min(b >> (2 * kFixedBits), 255u));
        }
    }
}

template <int Taps>
bool tryResampleRgb(const uint8_t* base, size_t srcStride, int srcWidth, const AxisWeights& horizontal,
                    const AxisWeights& vertical, int width, int height, uint8_t* pixels) {
    std::vector<int> first;
    std::vector<uint32_t> weight;
    if (!fixedTaps<Taps>(horizontal, srcWidth, first, weight)) {
        return false;
    }
    resampleRgb<Taps>(base, srcStride, srcWidth, first, weight, vertical, width, height, pixels);
    return true;
}

engine::Image scaleImage(const engine::Image& source, const PixelRect& rect, int width, int height) {
    engine::Image out;
    if (width < 1 || height < 1 || rect.width < 1 || rect.height < 1 || rect.x < 0 || rect.y < 0 ||
        rect.x > source.getWidth() - rect.width || rect.y > source.getHeight() - rect.height) {
        return out;
    }
    const int bpp = source.getBytesPerPixel();
    const AxisWeights horizontal = axisWeights(rect.width, width);
    const AxisWeights vertical = axisWeights(rect.height, height);
    const size_t srcStride = size_t(source.getWidth()) * size_t(bpp);
    const uint8_t* base = source.getData() + size_t(rect.y) * srcStride + size_t(rect.x) * size_t(bpp);
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * size_t(bpp));
    if (bpp == 4) {
        resample<4>(base, srcStride, rect.width, horizontal, vertical, width, height, pixels.data());
    } else {
        // Fixed short windows cover every shrink below 2x and every enlargement; larger shrinks take the general loop.
        uint8_t* px = pixels.data();
        if (!tryResampleRgb<1>(base, srcStride, rect.width, horizontal, vertical, width, height, px) &&
            !tryResampleRgb<2>(base, srcStride, rect.width, horizontal, vertical, width, height, px) &&
            !tryResampleRgb<3>(base, srcStride, rect.width, horizontal, vertical, width, height, px)) {
            resample<3>(base, srcStride, rect.width, horizontal, vertical, width, height, px);
        }
    }
    out.initWithRawData(width, height, source.getPixelFormat(), std::move(pixels));
    return out;
}

}  // namespace model::detail
