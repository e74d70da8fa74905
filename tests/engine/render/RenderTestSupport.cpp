#include "RenderTestSupport.h"

#include <cstdlib>
#include <filesystem>

#include "engine/render/ProgramCache.h"

namespace rendertest {

using namespace engine;

Renderer* sharedRenderer() {
    static std::unique_ptr<GLContext> context;
    static std::unique_ptr<Renderer> renderer;
    static bool tried = false;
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
    renderer_->render();
    EXPECT_TRUE(target->readPixels(out));
    return out;
}

Color4B pixelAt(const Image& image, int x, int y) {
    const int bpp = image.getBytesPerPixel();
    const uint8_t* p = image.getData() + (static_cast<size_t>(y) * image.getWidth() + x) * bpp;
    return Color4B(p[0], p[1], p[2], bpp == 4 ? p[3] : 255);
}

::testing::AssertionResult matchesGolden(const Image& image, const std::string& name, int tolerance) {
    const std::filesystem::path dir = std::filesystem::path(__FILE__).parent_path() / "golden";
    const std::string path = (dir / (name + ".png")).string();
    const char* update = std::getenv("PIXELART_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::filesystem::create_directories(dir);
        if (!image.saveToFile(path)) {
            return ::testing::AssertionFailure() << "could not write golden " << path;
        }
        return ::testing::AssertionSuccess() << "golden written";
    }
    Image golden;
    if (!golden.initWithImageFile(path)) {
        return ::testing::AssertionFailure() << "golden " << path << " missing (" << golden.lastError()
                                             << "); run with PIXELART_UPDATE_GOLDEN=1 and look at it";
    }
    const std::string actualPath = (std::filesystem::temp_directory_path() / (name + ".actual.png")).string();
    if (golden.getWidth() != image.getWidth() || golden.getHeight() != image.getHeight()) {
        image.saveToFile(actualPath);
        return ::testing::AssertionFailure()
               << "size " << image.getWidth() << "x" << image.getHeight() << " differs from golden "
               << golden.getWidth() << "x" << golden.getHeight() << "; actual in " << actualPath;
    }
    int worst = 0, worstX = 0, worstY = 0;
    for (int y = 0; y < image.getHeight(); ++y) {
        for (int x = 0; x < image.getWidth(); ++x) {
            const Color4B a = pixelAt(image, x, y), g = pixelAt(golden, x, y);
            const int d =
                std::max({std::abs(a.r - g.r), std::abs(a.g - g.g), std::abs(a.b - g.b), std::abs(a.a - g.a)});
            if (d > worst) {
                worst = d;
                worstX = x;
                worstY = y;
            }
        }
    }
    if (worst > tolerance) {
        image.saveToFile(actualPath);
        return ::testing::AssertionFailure() << name << ": channel difference " << worst << " at (" << worstX << ","
                                             << worstY << ") exceeds " << tolerance << "; actual in " << actualPath;
    }
    return ::testing::AssertionSuccess();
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
