#include "NodesTestSupport.h"

#include <algorithm>
#include <cstdlib>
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
    namespace fs = std::filesystem;
    const fs::path path = fs::path(__FILE__).parent_path() / "golden" / (name + ".png");
    const char* update = std::getenv("PIXELART_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        return image.saveToFile(path.string()) ? ::testing::AssertionSuccess()
                                               : ::testing::AssertionFailure() << "cannot write " << path;
    }
    Image golden;
    if (!golden.initWithImageFile(path.string())) {
        return ::testing::AssertionFailure() << "golden " << path << " unreadable (" << golden.lastError()
                                             << "); make it with PIXELART_UPDATE_GOLDEN=1 and look at it";
    }
    const std::string actual = (fs::temp_directory_path() / (name + ".actual.png")).string();
    if (golden.getWidth() != image.getWidth() || golden.getHeight() != image.getHeight()) {
        image.saveToFile(actual);
        return ::testing::AssertionFailure() << name << ": size differs from the golden; actual in " << actual;
    }
    for (int y = 0; y < image.getHeight(); ++y) {
        for (int x = 0; x < image.getWidth(); ++x) {
            const Color4B a = pixel(image, x, y), g = pixel(golden, x, y);
            const int d =
                std::max({std::abs(a.r - g.r), std::abs(a.g - g.g), std::abs(a.b - g.b), std::abs(a.a - g.a)});
            if (d > tolerance) {
                image.saveToFile(actual);
                return ::testing::AssertionFailure() << name << ": channel difference " << d << " at (" << x << "," << y
                                                     << ") exceeds " << tolerance << "; actual in " << actual;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace nodestest
