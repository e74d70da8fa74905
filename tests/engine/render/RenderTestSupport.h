#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/base/Ref.h"
#include "engine/platform/Image.h"
#include "engine/render/GLContext.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"

namespace rendertest {

/// The process's one offscreen context and renderer, made on first use; null when no GL can be had.
engine::Renderer* sharedRenderer();

/// Base for tests that need GL: skips (saying why) only when no context can be created at all.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    engine::Renderer& renderer() { return *renderer_; }

    /// Renders what build() queues into a fresh width x height target cleared to clearColor; returns its pixels.
    engine::Image renderScene(int width, int height, const std::function<void(engine::Renderer&)>& build,
                              engine::Color4F clearColor = engine::Color4F::TRANSPARENT);

private:
    engine::Renderer* renderer_ = nullptr;
    std::unique_ptr<engine::AutoreleasePool> pool_;
};

/// RGBA of one pixel (x from the left, y from the top).
engine::Color4B pixelAt(const engine::Image& image, int x, int y);

/// Compares with tests/engine/render/golden/<name>.png within a per-channel tolerance. With
/// PIXELART_UPDATE_GOLDEN=1 in the environment the golden is (re)written instead. On a mismatch the actual image
/// is saved beside the test's temp folder and the message names it.
::testing::AssertionResult matchesGolden(const engine::Image& image, const std::string& name, int tolerance = 2);

/// A solid RGBA image of one colour (not premultiplied).
engine::Image solidImage(int width, int height, engine::Color4B color);

/// An axis-aligned quad with the whole texture.
engine::Quad quadAt(float x, float y, float w, float h, engine::Color4B color = engine::Color4B::WHITE);

}  // namespace rendertest

#include "support/TestSupport.h"

namespace rendertest {
/// Captures log lines for the scope of a test block.
struct LogLines {
    testsupport::LogCapture capture;
};
}  // namespace rendertest
