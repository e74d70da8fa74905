/*
 * Shared steps for the node tests: a node tree is visited into a renderer and comes back as an
 * image, whose pixels are then read, counted or compared with a stored picture.
 */
#include "NodesTestSupport.h"

#include <filesystem>

#include "engine/scene/RenderContext.h"
#include "support/TestSupport.h"
#include "support/TestTextures.h"

namespace nodestest {

using namespace engine;

Image NodeDrawTest::draw(Node& root, int width, int height, Color4F clearColor) {
    return renderScene(
        width, height, [&root](Renderer& renderer) { RenderContext::visitInto(renderer, root); }, clearColor);
}

Texture2D* NodeDrawTest::makeTexture(int width, int height, Color4B (*pixelOf)(int x, int y), bool premultiply) {
    return testsupport::makeTexture(width, height, pixelOf, premultiply);
}

Color4B pixel(const Image& image, int x, int y) {
    return rendertest::pixelAt(image, x, y);
}

int countOpaque(const Image& image, int threshold) {
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y) {
        for (int x = 0; x < image.getWidth(); ++x) {
            // The comparison is strict: with a threshold of 128, a pixel of alpha 128 is not
            // counted and one of 129 is.
            n += pixel(image, x, y).a > threshold ? 1 : 0;
        }
    }
    return n;
}

::testing::AssertionResult matchesGolden(const Image& image, const std::string& name, int tolerance) {
    // Built from this source file's own path, so the working directory does not matter as long as
    // __FILE__ is absolute.
    const std::filesystem::path path = std::filesystem::path(__FILE__).parent_path() / "golden" / (name + ".png");
    const std::string failure = testsupport::compareWithGolden(image, path.string(), name, tolerance);
    return failure.empty() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << failure;
}

}  // namespace nodestest
