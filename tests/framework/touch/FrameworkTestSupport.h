#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/platform/Image.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace frameworktest {

/// A running scene on the process-wide director, fed real touches through its input queue: every touch is queued
/// in design points and dispatched by the next frame, at 60 frames a second on a virtual clock that the touch base
/// reads too. Torn down with everything it scheduled.
class TouchTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override;
    void TearDown() override;

    /// Runs n frames of kFrame each (the touch clock moves with them).
    void frames(int n = 1);
    /// Runs frames until `seconds` have passed (at least one).
    void wait(float seconds);
    void press(float x, float y, int finger = 0);
    void move(float x, float y, int finger = 0);
    void release(float x, float y, int finger = 0);
    /// Press, hold 80 ms, release at the same point.
    void tap(float x, float y, int finger = 0);
    /// Press at `from`, move a step every frame for `seconds`, release at `to`.
    void drag(engine::Vec2 from, engine::Vec2 to, float seconds, int finger = 0);
    std::int64_t nowMs() const { return static_cast<std::int64_t>(ms_); }
    /// The touch clock reads `ms` during the next frame.
    void setNextFrameMs(double ms) { ms_ = ms - 1000.0 * kFrame; }

    engine::RefPtr<engine::Scene> scene;

private:
    double ms_ = 1'000'000.0;
};

/// The process's one offscreen GL context and its renderer (null without GL ES 2.0). Every drawing test of the
/// process shares it: a second context made current would leave the first one's renderer drawing into nothing.
engine::Renderer* processRenderer();

/// Offscreen GL for drawing tests (skips when no GL ES 2.0 context can be had).
/// The process's offscreen GL context (made on first use) and its renderer; null when there is no GL.
engine::Renderer* processRenderer();

class DrawTest : public TouchTest {
protected:
    void SetUp() override;
    engine::Renderer& renderer() { return *renderer_; }
    /// Visits root into a fresh width x height target (one pixel per point), renders, returns the pixels.
    engine::Image draw(engine::Node& root, int width, int height);

private:
    engine::Renderer* renderer_ = nullptr;
};

/// RGBA of one pixel (x from the left, y from the top).
engine::Color4B pixel(const engine::Image& image, int x, int y);
/// Compares with golden/<name>.png in the test's folder (`dir`, pass __FILE__); PIXELART_UPDATE_GOLDEN=1 writes it.
::testing::AssertionResult matchesGolden(const engine::Image& image, const char* dir, const std::string& name,
                                         int tolerance = 2);
/// Writes a solid w x h PNG (RGBA) to the path.
void writeSolidPng(const std::string& path, int w, int h, engine::Color4B color);

}  // namespace frameworktest
