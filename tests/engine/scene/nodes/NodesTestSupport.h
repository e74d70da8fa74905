#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/base/Ref.h"
#include "engine/platform/Image.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"

namespace nodestest {

/// Base for node drawing tests: the GL test base (one offscreen context and renderer for the process, skipped when
/// no GL ES 2.0 context can be had, an autorelease pool per test) that draws node trees.
class NodeDrawTest : public rendertest::GLTest {
protected:
    /// Visits root into a fresh width x height target cleared to clearColor, renders, returns the pixels (rows
    /// top first, as blended).
    engine::Image draw(engine::Node& root, int width, int height,
                       engine::Color4F clearColor = engine::Color4F::TRANSPARENT);

    /// A width x height texture from a function of (x, y) with y = 0 the top row; nearest filtering.
    static engine::Texture2D* makeTexture(int width, int height, engine::Color4B (*pixel)(int x, int y),
                                          bool premultiply = true);
};

/// RGBA of one pixel (x from the left, y from the top).
engine::Color4B pixel(const engine::Image& image, int x, int y);
/// Pixels whose alpha is above the threshold.
int countOpaque(const engine::Image& image, int threshold = 128);

/// Compares with golden/<name>.png beside this file within a per-channel tolerance; PIXELART_UPDATE_GOLDEN=1
/// writes the golden instead. A mismatch saves the actual image in the temp folder and names it.
::testing::AssertionResult matchesGolden(const engine::Image& image, const std::string& name, int tolerance = 2);

}  // namespace nodestest
