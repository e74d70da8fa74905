/*
 * Runs the real engine under test control and reads back what it draws. Each touch is queued and
 * then dispatched by one frame, and each frame first moves the virtual clock, so gestures take an
 * exact number of frames whatever the machine's speed. Drawing uses one renderer for the whole
 * process and goes straight to a render target, without advancing time. SetUp and TearDown must
 * stay paired, because the director, scheduler, actions and touch clock are shared by all tests.
 */
#include "FrameworkTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/actions/ActionManager.h"
#include "engine/director/Director.h"
#include "engine/director/FrameDriver.h"
#include "engine/director/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/GLContext.h"
#include "engine/render/RenderTarget.h"
#include "engine/scene/RenderContext.h"
#include "framework/touch/KZBase.h"
#include "support/TestSupport.h"

namespace frameworktest {

using engine::Director;
using Code = engine::EventTouch::EventCode;

void TouchTest::SetUp() {
    Director* d = Director::getInstance();
    d->setDesignResolutionSize(768, 1663, engine::ResolutionPolicy::NO_BORDER);
    d->setFrameSize(768, 1663);
    engine::FileUtils::getInstance()->addSearchPath(testsupport::resourcesDir());
    // The lambda captures this fixture, so TearDown has to replace it before the fixture is
    // destroyed.
    framework::KZBase::setClock([this] { return static_cast<std::int64_t>(ms_); });
    scene = engine::Scene::create();
    d->runWithScene(scene.get());
    // A zero-length frame lets the director take up the scene without moving time.
    d->mainLoop(0.0f);
}

void TouchTest::TearDown() {
    Director::getInstance()->end();
    Director::getInstance()->getScheduler().unscheduleAll();
    Director::getInstance()->getActionManager().removeAllActions();
    engine::stepEngineFrame(0.0f);
    // Released between two zero-length steps, so each step can finish what was dropped before it.
    scene = nullptr;
    engine::stepEngineFrame(0.0f);
    framework::KZBase::setClock({});
    framework::KZBase::globalMovingTouchId = -1;
}

void TouchTest::frames(int n) {
    for (int i = 0; i < n; ++i) {
        // The clock moves before the frame, so code run by the frame already sees the new time.
        // setNextFrameMs() subtracts one frame to make up for this.
        ms_ += 1000.0 * kFrame;
        Director::getInstance()->mainLoop(kFrame);
    }
}

void TouchTest::wait(float seconds) {
    // The 1e-3 keeps a quotient a hair above a whole number, such as 30.00001, from costing an
    // extra frame. A wait of 0 still runs one.
    frames(std::max(1, static_cast<int>(std::ceil(seconds / kFrame - 1e-3))));
}

void TouchTest::press(float x, float y, int finger) {
    Director::getInstance()->queueTouchesInDesign(Code::BEGAN, {{finger, x, y}});
    frames(1);
}

void TouchTest::move(float x, float y, int finger) {
    Director::getInstance()->queueTouchesInDesign(Code::MOVED, {{finger, x, y}});
    frames(1);
}

void TouchTest::release(float x, float y, int finger) {
    Director::getInstance()->queueTouchesInDesign(Code::ENDED, {{finger, x, y}});
    frames(1);
}

void TouchTest::tap(float x, float y, int finger) {
    press(x, y, finger);
    // 0.08 s less one frame is 3.8 frames, rounded up to 4. The release is dispatched 5 frames
    // after the press, about 83 ms later.
    wait(0.08f - kFrame);
    release(x, y, finger);
}

void TouchTest::drag(engine::Vec2 from, engine::Vec2 to, float seconds, int finger) {
    press(from.x, from.y, finger);
    // For 0.5 s this gives 30 - 1 = 29 moves, so the release comes 30 frames after the press. The
    // last move already lands on the end point.
    const int steps = std::max(1, static_cast<int>(std::lround(seconds / kFrame)) - 1);
    for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        move(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, finger);
    }
    release(to.x, to.y, finger);
}

engine::Renderer* processRenderer() {
    static std::unique_ptr<engine::GLContext> context = engine::GLContext::createOffscreen();
    // Declared after the context so that it is destroyed before it. A failed creation is
    // remembered as null and not tried again.
    static std::unique_ptr<engine::Renderer> renderer = context ? engine::Renderer::create() : nullptr;
    return renderer.get();
}

void DrawTest::SetUp() {
    renderer_ = processRenderer();
    if (renderer_ == nullptr) {
        // Returns before the scene is set up; gtest then leaves out the test body but still calls
        // TearDown.
        GTEST_SKIP() << "no GL ES 2.0 context (EGL/Mesa missing?)";
    }
    TouchTest::SetUp();
}

engine::Image DrawTest::draw(engine::Node& root, int width, int height) {
    engine::Image out;
    engine::RefPtr<engine::RenderTarget> target = engine::RenderTarget::create(width, height);
    if (!target) {
        ADD_FAILURE() << "no render target";
        return out;
    }
    engine::RenderTarget::BeginOptions options;
    options.clearColor = engine::Color4F::TRANSPARENT;
    target->begin(*renderer_, options);
    engine::RenderContext::visitInto(*renderer_, root);
    target->end(*renderer_);
    // Has to come after end() and before the pixels are read, as it carries out the drawing
    // gathered so far.
    renderer_->render();
    EXPECT_TRUE(target->readPixels(out));
    return out;
}

engine::Color4B pixel(const engine::Image& image, int x, int y) {
    const int bpp = image.getBytesPerPixel();
    // Assumes tightly packed rows, at least 3 bytes per pixel and coordinates inside the image;
    // nothing is checked.
    const uint8_t* p = image.getData() + (static_cast<size_t>(y) * image.getWidth() + x) * bpp;
    return engine::Color4B(p[0], p[1], p[2], bpp == 4 ? p[3] : 255);
}

::testing::AssertionResult matchesGolden(const engine::Image& image, const char* dir, const std::string& name,
                                         int tolerance) {
    // Only the folder of the path counts: a test in skeleton/ finds its pictures in
    // skeleton/golden/.
    const std::filesystem::path path = std::filesystem::path(dir).parent_path() / "golden" / (name + ".png");
    const std::string failure = testsupport::compareWithGolden(image, path.string(), name, tolerance);
    return failure.empty() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << failure;
}

void writeSolidPng(const std::string& path, int w, int h, engine::Color4B color) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = color.r, px[i + 1] = color.g, px[i + 2] = color.b, px[i + 3] = color.a;
    }
    engine::Image image;
    // A failed ASSERT leaves only this function, so the calling test goes on.
    ASSERT_TRUE(image.initWithRawData(w, h, engine::Image::PixelFormat::RGBA8888, std::move(px)));
    ASSERT_TRUE(image.saveToFile(path)) << path;
}

}  // namespace frameworktest
