/*
 * Builds small in-memory images for conversion tests and checks whether two converted pictures are
 * equal. Pixel bytes are packed row by row and handed to the engine's image, with a gtest
 * expectation on the load. The picture check returns an assertion result whose message names the
 * first difference it meets.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/Image.h"
#include "model/PixelImage.h"
#include "model/Tintel.h"

namespace conversiontest {

/// An RGBA image from per-pixel (r, g, b, a) values, rows top first.
inline engine::Image rgbaImage(int w, int h, const std::vector<uint8_t>& rgba) {
    engine::Image image;
    EXPECT_TRUE(image.initWithRawData(w, h, engine::Image::PixelFormat::RGBA8888, rgba));
    return image;
}

inline engine::Image rgbImage(int w, int h, const std::vector<uint8_t>& rgb) {
    engine::Image image;
    EXPECT_TRUE(image.initWithRawData(w, h, engine::Image::PixelFormat::RGB888, rgb));
    return image;
}

/// An opaque RGB image whose pixel (x, y) is colorAt(x, y).
template <typename F>
engine::Image rgbImageOf(int w, int h, F colorAt) {
    std::vector<uint8_t> px;
    // Rows form the outer loop because the raw data is row-major: in a 2x2 image, colorAt(0, 1)
    // supplies the third pixel.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const model::Tintel c = colorAt(x, y);
            px.insert(px.end(), {c.r, c.g, c.b});
        }
    }
    return rgbImage(w, h, px);
}

inline std::string describe(model::Tintel c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

/// Same size, same colours and, per colour, the same positions in the same order.
inline ::testing::AssertionResult samePicture(const model::PixelImage& a, const model::PixelImage& b) {
    if (a.getImageWidth() != b.getImageWidth() || a.getImageHeight() != b.getImageHeight()) {
        return ::testing::AssertionFailure() << "size " << a.getImageWidth() << "x" << a.getImageHeight() << " vs "
                                             << b.getImageWidth() << "x" << b.getImageHeight();
    }
    auto ia = a.getDataMap().begin();
    auto ib = b.getDataMap().begin();
    // Walks both maps in step, so the pictures must also yield their colours in the same iteration
    // order.
    for (; ia != a.getDataMap().end() && ib != b.getDataMap().end(); ++ia, ++ib) {
        if (ia->first != ib->first) {
            return ::testing::AssertionFailure() << "colour " << describe(ia->first) << " vs " << describe(ib->first);
        }
        const auto& pa = ia->second->getPixelList();
        const auto& pb = ib->second->getPixelList();
        if (pa != pb) {
            return ::testing::AssertionFailure()
                   << "cells of " << describe(ia->first) << " differ (" << pa.size() << " vs " << pb.size() << ")";
        }
    }
    // The loop ends with the shorter map, so surplus colours show up only here: 3 against 4
    // colours with the first three equal passes every check above.
    if (a.getDataMap().size() != b.getDataMap().size()) {
        return ::testing::AssertionFailure() << a.getDataMap().size() << " vs " << b.getDataMap().size() << " colours";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace conversiontest
