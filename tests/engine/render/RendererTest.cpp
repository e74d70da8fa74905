#include "RenderTestSupport.h"
#include "engine/render/Renderer.h"

namespace {

using namespace engine;
using rendertest::GLTest;
using rendertest::pixelAt;
using rendertest::quadAt;

class RendererTest : public GLTest {};

TEST_F(RendererTest, DrawsAColouredQuad) {
    Image image = renderScene(8, 8, [](Renderer& r) {
        Quad q = quadAt(2, 2, 4, 4, Color4B::RED);
        QuadCommand cmd;
        cmd.quads = &q;
        cmd.quadCount = 1;
        r.addQuads(cmd);
    });
    // Row 0 of the image is the top: the quad covers rows 2..5 from the top as well (it is centred).
    EXPECT_EQ(pixelAt(image, 3, 3), Color4B::RED);
    EXPECT_EQ(pixelAt(image, 0, 0), Color4B::TRANSPARENT);
    EXPECT_EQ(renderer().getStats().drawCalls, 1);
}

}  // namespace
