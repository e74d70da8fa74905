#include "model/detail/ImageScale.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PIXELART_X86_KERNELS 1
#endif

namespace model::detail {

namespace {

std::atomic<bool> gVectorKernels{true};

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

}  // namespace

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

namespace {

uint8_t toByte(float v) {
    return uint8_t(std::clamp(int(v + 0.5f), 0, 255));
}

// The horizontal weights as exactly Taps weights per output pixel (zeros added, the window moved inside the row), so
// the inner loop has a fixed length. False when some pixel needs more than Taps weights.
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

// Two horizontal weights per pixel, opaque pixels, taken horizontally first: H[e] = w0 * p[f] + w1 * p[f + 1] for
// every element e of the output row, once per source row; then each output row adds its source rows' H with the
// vertical weights. The integer sums are the same in either order, so the result is bit for bit that of fixedRow.
void horizontalPairsScalar(const uint8_t* src, const int* first, const uint32_t* weight, int width, uint32_t* h) {
    for (int ox = 0; ox < width; ++ox) {
        const uint8_t* p = src + size_t(first[ox]) * 3;
        const uint32_t w0 = weight[2 * ox], w1 = weight[2 * ox + 1];
        h[3 * ox] = w0 * p[0] + w1 * p[3];
        h[3 * ox + 1] = w0 * p[1] + w1 * p[4];
        h[3 * ox + 2] = w0 * p[2] + w1 * p[5];
    }
}

void verticalSumScalar(const uint32_t* const* h, const uint32_t* weight, int count, size_t n, uint8_t* out) {
    constexpr uint32_t kHalf = 1u << (2 * kFixedBits - 1);
    for (size_t i = 0; i < n; ++i) {
        uint32_t v = kHalf;
        for (int k = 0; k < count; ++k) {
            v += weight[k] * h[k][i];
        }
        out[i] = uint8_t(v >> (2 * kFixedBits));
    }
}

#ifdef PIXELART_X86_KERNELS
// One 8-byte load holds both source pixels of an output pixel; a shuffle pairs each channel's two bytes as 16-bit
// numbers and one multiply-add gives all three sums. Pixels whose load would reach past the row take the scalar way.
__attribute__((target("ssse3"))) void horizontalPairsSsse3(const uint8_t* src, const int* first, const int16_t* pairs,
                                                           int width, int srcWidth, uint32_t* h) {
    const __m128i pick = _mm_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1);
    // first never decreases, so the pixels whose load stays inside the row are the leading ones.
    int end = width;
    while (end > 0 && size_t(first[end - 1]) * 3 + 8 > size_t(srcWidth) * 3) {
        --end;
    }
    int ox = 0;
    for (; ox < end; ++ox) {
        const __m128i px = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + size_t(first[ox]) * 3));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + 8 * ox));
        // The fourth lane is zero and lands on the next pixel's first element, which that pixel then writes.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(h + 3 * ox), _mm_madd_epi16(_mm_shuffle_epi8(px, pick), w));
    }
    for (; ox < width; ++ox) {
        const uint8_t* p = src + size_t(first[ox]) * 3;
        const uint32_t w0 = uint32_t(pairs[8 * ox]), w1 = uint32_t(pairs[8 * ox + 1]);
        h[3 * ox] = w0 * p[0] + w1 * p[3];
        h[3 * ox + 1] = w0 * p[1] + w1 * p[4];
        h[3 * ox + 2] = w0 * p[2] + w1 * p[5];
    }
}

// The same loop as verticalSumScalar, where the compiler may use a 32-bit vector multiply.
__attribute__((target("sse4.1"))) void verticalSumSse41(const uint32_t* const* h, const uint32_t* weight, int count,
                                                        size_t n, uint8_t* out) {
    constexpr uint32_t kHalf = 1u << (2 * kFixedBits - 1);
    if (count == 2) {
        const uint32_t w0 = weight[0], w1 = weight[1];
        const uint32_t* __restrict a = h[0];
        const uint32_t* __restrict b = h[1];
        for (size_t i = 0; i < n; ++i) {
            out[i] = uint8_t((kHalf + w0 * a[i] + w1 * b[i]) >> (2 * kFixedBits));
        }
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        uint32_t v = kHalf;
        for (int k = 0; k < count; ++k) {
            v += weight[k] * h[k][i];
        }
        out[i] = uint8_t(v >> (2 * kFixedBits));
    }
}

bool hasVectorKernels() {
    static const bool has = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
    return has && vectorKernelsAllowed();
}
#endif

}  // namespace

void RowScaler::pairsRow(int oy, const uint8_t* const* rows, uint8_t* out) {
    const int count = vertical_.count[size_t(oy)];
    const size_t wOff = vertical_.offset[size_t(oy)];
    const uint32_t* h[8];
    for (int k = 0; k < count; ++k) {
        const int j = vertical_.first[size_t(oy)] + k;
        const size_t slot = size_t(j % maxRows_);
        uint32_t* row = hRows_.data() + slot * hStride_;
        if (hTag_[slot] != j) {
#ifdef PIXELART_X86_KERNELS
            if (hasVectorKernels()) {
                horizontalPairsSsse3(rows[k], hFirst_.data(), hPairs_.data(), width_, srcWidth_, row);
            } else
#endif
            {
                horizontalPairsScalar(rows[k], hFirst_.data(), hWeight_.data(), width_, row);
            }
            hTag_[slot] = j;
        }
        h[k] = row;
    }
    const size_t n = size_t(width_) * 3;
#ifdef PIXELART_X86_KERNELS
    if (hasVectorKernels()) {
        verticalSumSse41(h, vertical_.fixedWeight.data() + wOff, count, n, out);
        return;
    }
#endif
    verticalSumScalar(h, vertical_.fixedWeight.data() + wOff, count, n, out);
}

void setVectorKernelsAllowed(bool allowed) {
    gVectorKernels = allowed;
}

bool vectorKernelsAllowed() {
    return gVectorKernels;
}

RowScaler::RowScaler(int srcWidth, int srcHeight, int bytesPerPixel, int width, int height)
    : srcWidth_(srcWidth), bpp_(bytesPerPixel), width_(width) {
    if (srcWidth < 1 || srcHeight < 1 || width < 1 || height < 1 || (bytesPerPixel != 3 && bytesPerPixel != 4)) {
        return;
    }
    horizontal_ = axisWeights(srcWidth, width);
    vertical_ = axisWeights(srcHeight, height);
    for (int c : vertical_.count) {
        maxRows_ = std::max(maxRows_, c);
    }
    // Opaque pixels take fixed point when a short window covers every output pixel: every shrink below 2x and
    // every enlargement. Larger shrinks and pixels with alpha take floating point.
    if (bpp_ == 3) {
        if (fixedTaps<1>(horizontal_, srcWidth, hFirst_, hWeight_)) {
            taps_ = 1;
        } else if (fixedTaps<2>(horizontal_, srcWidth, hFirst_, hWeight_)) {
            taps_ = 2;
        } else if (fixedTaps<3>(horizontal_, srcWidth, hFirst_, hWeight_)) {
            taps_ = 3;
        }
    }
    // With two weights each way and a short vertical window, rows are taken horizontally first (see pairsRow).
    if (taps_ == 2 && maxRows_ <= 8) {
        hStride_ = size_t(width_) * 3 + 1;
        hRows_.assign(size_t(maxRows_) * hStride_, 0);
        hTag_.assign(size_t(maxRows_), -1);
        hPairs_.assign(size_t(width_) * 8, 0);
        for (size_t ox = 0; ox < size_t(width_); ++ox) {
            for (int c = 0; c < 3; ++c) {
                hPairs_[ox * 8 + 2 * size_t(c)] = int16_t(hWeight_[ox * 2]);
                hPairs_[ox * 8 + 2 * size_t(c) + 1] = int16_t(hWeight_[ox * 2 + 1]);
            }
        }
    }
    if (taps_ > 0) {
        fixedRow_.resize(size_t(srcWidth) * 3);
    } else {
        floatRow_.resize(size_t(srcWidth) * size_t(bpp_));
    }
}

void RowScaler::scaleRow(int oy, const uint8_t* const* rows, uint8_t* out) {
    switch (taps_) {
        case 1:
            fixedRow<1>(oy, rows, out);
            return;
        case 2:
            if (hStride_ != 0) {
                pairsRow(oy, rows, out);
            } else {
                fixedRow<2>(oy, rows, out);
            }
            return;
        case 3:
            fixedRow<3>(oy, rows, out);
            return;
        default:
            break;
    }
    if (bpp_ == 4) {
        floatRow<4>(oy, rows, out);
    } else {
        floatRow<3>(oy, rows, out);
    }
}

// Pixels with alpha in floating point, colours weighted by alpha. One row of the rectangle after the vertical pass;
// with alpha the colours are premultiplied.
template <int Bpp>
void RowScaler::floatRow(int oy, const uint8_t* const* rows, uint8_t* dst) {
    constexpr bool kAlpha = Bpp == 4;
    std::vector<float>& row = floatRow_;
    std::fill(row.begin(), row.end(), 0.0f);
    const size_t wOff = vertical_.offset[size_t(oy)];
    for (int k = 0; k < vertical_.count[size_t(oy)]; ++k) {
        const float w = vertical_.weight[wOff + size_t(k)];
        const uint8_t* __restrict src = rows[k];
        float* __restrict r = row.data();
        if constexpr (kAlpha) {
            for (size_t x = 0; x < size_t(srcWidth_); ++x, src += 4, r += 4) {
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
    for (int ox = 0; ox < width_; ++ox, dst += Bpp) {
        float acc[Bpp] = {};
        const float* weight = horizontal_.weight.data() + horizontal_.offset[size_t(ox)];
        const float* px = row.data() + size_t(horizontal_.first[size_t(ox)]) * Bpp;
        for (int k = 0, n = horizontal_.count[size_t(ox)]; k < n; ++k, px += Bpp) {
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

// Opaque pixels in fixed point: the vertical pass keeps 10 fractional bits, the horizontal pass 10 more, so every
// sum stays within 32 bits and the loops vectorise. Both sets of weights add up to exactly 1 << 10, so the rounded
// result never exceeds 255.
template <int Taps>
void RowScaler::fixedRow(int oy, const uint8_t* const* rows, uint8_t* __restrict dst) {
    constexpr uint32_t kHalf = 1u << (2 * kFixedBits - 1);
    uint32_t* __restrict r = fixedRow_.data();
    const size_t n = fixedRow_.size();
    const size_t wOff = vertical_.offset[size_t(oy)];
    const int count = vertical_.count[size_t(oy)];
    // Weights below 1 << 16 and bytes widen to 32 bits in one multiply each.
    if (count == 2) {
        const uint16_t w0 = uint16_t(vertical_.fixedWeight[wOff]);
        const uint16_t w1 = uint16_t(vertical_.fixedWeight[wOff + 1]);
        const uint8_t* __restrict a = rows[0];
        const uint8_t* __restrict b = rows[1];
        for (size_t i = 0; i < n; ++i) {
            r[i] = uint32_t(w0) * uint16_t(a[i]) + uint32_t(w1) * uint16_t(b[i]);
        }
    } else {
        std::fill(r, r + n, 0u);
        for (int k = 0; k < count; ++k) {
            const uint16_t w = uint16_t(vertical_.fixedWeight[wOff + size_t(k)]);
            const uint8_t* __restrict src = rows[k];
            for (size_t i = 0; i < n; ++i) {
                r[i] += uint32_t(w) * uint16_t(src[i]);
            }
        }
    }
    const uint32_t* __restrict weights = hWeight_.data();
    const int* __restrict first = hFirst_.data();
    for (size_t ox = 0; ox < size_t(width_); ++ox, dst += 3) {
        const uint32_t* w = weights + ox * Taps;
        const uint32_t* px = r + size_t(first[ox]) * 3;
        uint32_t cr = kHalf, cg = kHalf, cb = kHalf;
        for (int k = 0; k < Taps; ++k) {
            cr += w[k] * px[3 * k];
            cg += w[k] * px[3 * k + 1];
            cb += w[k] * px[3 * k + 2];
        }
        dst[0] = uint8_t(cr >> (2 * kFixedBits));
        dst[1] = uint8_t(cg >> (2 * kFixedBits));
        dst[2] = uint8_t(cb >> (2 * kFixedBits));
    }
}

engine::Image scaleImage(const engine::Image& source, const PixelRect& rect, int width, int height) {
    engine::Image out;
    if (width < 1 || height < 1 || rect.width < 1 || rect.height < 1 || rect.x < 0 || rect.y < 0 ||
        rect.x > source.getWidth() - rect.width || rect.y > source.getHeight() - rect.height) {
        return out;
    }
    const int bpp = source.getBytesPerPixel();
    RowScaler scaler(rect.width, rect.height, bpp, width, height);
    const size_t srcStride = size_t(source.getWidth()) * size_t(bpp);
    const uint8_t* base = source.getData() + size_t(rect.y) * srcStride + size_t(rect.x) * size_t(bpp);
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * size_t(bpp));
    std::vector<const uint8_t*> rows(size_t(scaler.maxRows()));
    for (int oy = 0; oy < height; ++oy) {
        for (int k = 0; k < scaler.rowCount(oy); ++k) {
            rows[size_t(k)] = base + size_t(scaler.firstRow(oy) + k) * srcStride;
        }
        scaler.scaleRow(oy, rows.data(), pixels.data() + size_t(oy) * size_t(width) * size_t(bpp));
    }
    out.initWithRawData(width, height, source.getPixelFormat(), std::move(pixels));
    return out;
}

}  // namespace model::detail
