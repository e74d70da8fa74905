/*
 * Draws small scenes offscreen through the renderer and checks both the draw-call count and single
 * pixels of the resulting image. Each scene hands over triangle commands whose vertices come from
 * one helper and whose indices mostly come from one shared table. The count tells whether commands
 * were merged or refused, and the pixels tell whether the picture survived that.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/RenderTestSupport.h"

using namespace engine;
using rendertest::GLTest;
using rendertest::pixelAt;

namespace {

// Corners run around the outline from (x, y), the order kSquare relies on.
std::vector<Vertex> square(float x, float y, float size, Color4B color) {
    std::vector<Vertex> v(4);
    const float xs[4] = {x, x + size, x + size, x};
    const float ys[4] = {y, y, y + size, y + size};
    for (int i = 0; i < 4; ++i) {
        v[static_cast<size_t>(i)].x = xs[i];
        v[static_cast<size_t>(i)].y = ys[i];
        v[static_cast<size_t>(i)].color = color;
    }
    return v;
}

// Two triangles, 0-1-2 and 2-3-0, sharing the diagonal between corners 0 and 2.
const uint16_t kSquare[6] = {0, 1, 2, 2, 3, 0};

}  // namespace

using TrianglesTest = GLTest;

TEST_F(TrianglesTest, ConsecutiveCommandsOfOneStateShareADrawCall) {
    const auto red = square(0, 0, 8, Color4B(255, 0, 0, 255));
    const auto green = square(8, 0, 8, Color4B(0, 255, 0, 255));
    const Image image = renderScene(16, 8, [&](Renderer& r) {
        // Both commands index from 0, so in a merged draw the second one's indices have to reach
        // its own four vertices. The pixel at x = 12 would not be green otherwise.
        for (const auto* vertices : {&red, &green}) {
            TrianglesCommand command;
            command.vertices = vertices->data();
            command.vertexCount = 4;
            command.indices = kSquare;
            command.indexCount = 6;
            r.addTriangles(command);
        }
    });
    EXPECT_EQ(renderer().getStats().drawCalls, 1);
    EXPECT_EQ(pixelAt(image, 2, 4).r, 255);
    EXPECT_EQ(pixelAt(image, 12, 4).g, 255);
}

TEST_F(TrianglesTest, QuadsBetweenTrianglesKeepTheDrawingOrder) {
    const auto red = square(0, 0, 8, Color4B(255, 0, 0, 255));
    const Image image = renderScene(8, 8, [&](Renderer& r) {
        TrianglesCommand command;
        command.vertices = red.data();
        command.vertexCount = 4;
        command.indices = kSquare;
        command.indexCount = 6;
        r.addTriangles(command);
        const Quad blue = rendertest::quadAt(0, 0, 4, 8, Color4B(0, 0, 255, 255));
        QuadCommand quads;
        quads.quads = &blue;
        quads.quadCount = 1;
        r.addQuads(quads);
        r.addTriangles(command);  // red again, over the blue
    });
    // Joining the two red commands would save a call but leave the blue quad on top at x = 1.
    EXPECT_EQ(renderer().getStats().drawCalls, 3);
    EXPECT_EQ(pixelAt(image, 1, 4).r, 255);
    EXPECT_EQ(pixelAt(image, 1, 4).b, 0);
}

TEST_F(TrianglesTest, RefusesIndicesPastTheVertices) {
    rendertest::LogLines log;
    const auto red = square(0, 0, 8, Color4B(255, 0, 0, 255));
    // Four vertices allow indices 0 to 3, so the 9 makes the whole command invalid and nothing is
    // drawn.
    const uint16_t bad[3] = {0, 1, 9};
    const Image image = renderScene(8, 8, [&](Renderer& r) {
        TrianglesCommand command;
        command.vertices = red.data();
        command.vertexCount = 4;
        command.indices = bad;
        command.indexCount = 3;
        r.addTriangles(command);
    });
    EXPECT_EQ(renderer().getStats().drawCalls, 0);
    EXPECT_TRUE(log.capture.contains("past the command"));
    EXPECT_EQ(pixelAt(image, 4, 4).a, 0);
}
