#pragma once

// Textures drawn by a function, for the drawing tests of every layer (header only: test_support itself has no
// renderer).
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/base/Colors.h"
#include "engine/platform/Image.h"
#include "engine/render/Texture2D.h"

namespace testsupport {

/// A width x height texture from pixelOf(x, y) (a Color4B, y = 0 the top row); nearest filtering.
template <typename PixelOf>
engine::Texture2D* makeTexture(int width, int height, PixelOf pixelOf, bool premultiply = true) {
    std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const engine::Color4B c = pixelOf(x, y);
            uint8_t* p = &px[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    }
    engine::Image image;
    image.initWithRawData(width, height, engine::Image::PixelFormat::RGBA8888, std::move(px));
    engine::Texture2D::Options options;
    options.premultiply = premultiply;
    options.filter = engine::Texture2D::Filter::Nearest;
    return engine::Texture2D::createWithImage(image, options);
}

}  // namespace testsupport
