#include "NodesTestSupport.h"

#include <filesystem>

#include "engine/render/GLContext.h"
#include "engine/render/RenderTarget.h"
#include "engine/scene/RenderContext.h"
#include "support/TestSupport.h"
#include "support/TestTextures.h"

namespace nodestest {

using namespace engine;

namespace {
Renderer* processRenderer() {
    static std::unique_ptr<GLContext> context = GLContext::createOffscreen();
    static std::unique_ptr<Renderer> renderer = context ? Renderer::create() : nullptr;
    return renderer.get();
}
}  // namespace

void NodeDrawTest::SetUp() {
    renderer_ = processRenderer();
    if (renderer_ == nullptr) {
        TESTSUPPORT_NEED_GL("no GL ES 2.0 context could be created");
    }
    pool_ = std::make_unique<AutoreleasePool>();
}

void NodeDrawTest::TearDown() {
    if (renderer_ != nullptr) {
        renderer_->discardQueued();
    }
    pool_.reset();
}

Image NodeDrawTest::draw(Node& root, int width, int height, Color4F clearColor) {
    Image out;
    RefPtr<RenderTarget> target = RenderTarget::create(width, height);
    if (!target) {
        ADD_FAILURE() << "no " << width << "x" << height << " render target";
        return out;
    }
    RenderTarget::BeginOptions options;
    options.clearColor = clearColor;
    target->begin(*renderer_, options);
    RenderContext::visitInto(*renderer_, root);
    target->end(*renderer_);
    renderer_->render();
    EXPECT_TRUE(target->readPixels(out));
    return out;
}

Texture2D* NodeDrawTest::makeTexture(int width, int height, Color4B (*pixelOf)(int x, int y), bool premultiply) {
    return testsupport::makeTexture(width, height, pixelOf, premultiply);
}

Color4B pixel(const Image& image, int x, int y) {
    const int bpp = image.getBytesPerPixel();
    const uint8_t* p = image.getData() + (static_cast<size_t>(y) * image.getWidth() + x) * bpp;
    return Color4B(p[0], p[1], p[2], bpp == 4 ? p[3] : 255);
}

int countOpaque(const Image& image, int threshold) {
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y) {
        for (int x = 0; x < image.getWidth(); ++x) {
            n += pixel(image, x, y).a > threshold ? 1 : 0;
        }
    }
    return n;
}

::testing::AssertionResult matchesGolden(const Image& image, const std::string& name, int tolerance) {
    const std::filesystem::path path = std::filesystem::path(__FILE__).parent_path() / "golden" / (name + ".png");
    const std::string failure = testsupport::compareWithGolden(image, path.string(), name, tolerance);
    return failure.empty() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << failure;
}

}  // namespace nodestest
