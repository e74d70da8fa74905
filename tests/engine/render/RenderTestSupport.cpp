/*
 * Lets rendering tests share one offscreen context and renderer, and turns queued drawing into an
 * image they can check. A test fills the queue inside renderScene, which wraps it in a render
 * target, draws it and reads the pixels back for pixelAt or matchesGolden. Since the renderer
 * outlives a single test, TearDown empties its queue.
 */
#include "RenderTestSupport.h"

#include <cstdlib>
#include <filesystem>

#include "engine/render/ProgramCache.h"
#include "support/TestSupport.h"

namespace rendertest {

using namespace engine;

Renderer* sharedRenderer() {
    // Declared before the renderer, so it is destroyed after it and the renderer never outlives
    // its context.
    static std::unique_ptr<GLContext> context;
    static std::unique_ptr<Renderer> renderer;
    static bool tried = false;
    // A failed attempt is remembered too, so later tests get null at once instead of trying again.
    if (!tried) {
        tried = true;
        context = GLContext::createOffscreen();
        if (context) {
            renderer = Renderer::create();
        }
    }
    return renderer.get();
}

void GLTest::SetUp() {
    renderer_ = sharedRenderer();
    if (renderer_ == nullptr) {
        TESTSUPPORT_NEED_GL("no GL ES 2.0 context could be created");
    }
    pool_ = std::make_unique<AutoreleasePool>();
}

void GLTest::TearDown() {
    if (renderer_ != nullptr) {
        renderer_->discardQueued();
    }
    pool_.reset();
}

Image GLTest::renderScene(int width, int height, const std::function<void(Renderer&)>& build, Color4F clearColor) {
    RefPtr<RenderTarget> target = RenderTarget::create(width, height);
    Image out;
    if (!target) {
        ADD_FAILURE() << "render target " << width << "x" << height << " could not be made";
        return out;
    }
    RenderTarget::BeginOptions options;
    options.clearColor = clearColor;
    target->begin(*renderer_, options);
    build(*renderer_);
    target->end(*renderer_);
    // The calls above only queue work; the pixels exist once render() has run, so reading has to
    // come last.
    renderer_->render();
    EXPECT_TRUE(target->readPixels(out));
    return out;
}

Color4B pixelAt(const Image& image, int x, int y) {
    const int bpp = image.getBytesPerPixel();
    // Rows are tightly packed: at width 32 with 4 bytes per pixel, (2, 1) starts at byte (32 + 2)
    // x 4 = 136.
    const uint8_t* p = image.getData() + (static_cast<size_t>(y) * image.getWidth() + x) * bpp;
    return Color4B(p[0], p[1], p[2], bpp == 4 ? p[3] : 255);
}

::testing::AssertionResult matchesGolden(const Image& image, const std::string& name, int tolerance) {
    const std::filesystem::path path = std::filesystem::path(__FILE__).parent_path() / "golden" / (name + ".png");
    const std::string failure = testsupport::compareWithGolden(image, path.string(), name, tolerance);
    return failure.empty() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << failure;
}

Image solidImage(int width, int height, Color4B color) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = color.r;
        pixels[i + 1] = color.g;
        pixels[i + 2] = color.b;
        pixels[i + 3] = color.a;
    }
    Image image;
    image.initWithRawData(width, height, Image::PixelFormat::RGBA8888, std::move(pixels));
    return image;
}

Quad quadAt(float x, float y, float w, float h, Color4B color) {
    return Quad::make(Rect(x, y, w, h), Rect(0, 0, 1, 1), color);
}

}  // namespace rendertest
