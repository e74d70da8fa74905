#include "NodesTestSupport.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/ClippingRectangleNode.h"
#include "engine/scene/Layer.h"
#include "engine/scene/RenderContext.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "support/TestSupport.h"

namespace {

using namespace engine;
using nodestest::countOpaque;
using nodestest::matchesGolden;
using nodestest::NodeDrawTest;
using nodestest::pixel;

using ClipAndCaptureTest = NodeDrawTest;

// An outer clip, an inner clip that overlaps it, and one beside it: the inner ones draw only in the intersection.
TEST_F(ClipAndCaptureTest, NestedClipsIntersectAndDisjointOnesDrawNothing) {
    struct Case {
        Rect outer, inner;
        int expectedPixels;
    };
    const Case cases[] = {
        {Rect(4, 4, 20, 20), Rect(14, 14, 20, 20), 10 * 10},
        {Rect(0, 0, 10, 10), Rect(20, 20, 5, 5), 0},
        {Rect(0, 0, 32, 32), Rect(8, 0, 4, 32), 4 * 32},
    };
    for (const Case& c : cases) {
        RefPtr<ClippingRectangleNode> outer = ClippingRectangleNode::create(c.outer);
        ClippingRectangleNode* inner = ClippingRectangleNode::create(c.inner);
        inner->addChild(LayerColor::create(Color4B::RED, 32, 32));
        outer->addChild(inner);
        draw(*outer, 32, 32);
        EXPECT_EQ(countOpaque(draw(*outer, 32, 32)), c.expectedPixels);
    }
    // In a picture: a clipped layer, a sibling drawn after the clip is popped, and a clip inside a moved parent
    // (the clip rectangle is in the clipping node's own space).
    RefPtr<Node> root = Node::create();
    ClippingRectangleNode* clip = ClippingRectangleNode::create(Rect(0, 0, 16, 16));
    clip->setPosition(4, 4);
    ClippingRectangleNode* nested = ClippingRectangleNode::create(Rect(8, 8, 16, 16));
    nested->addChild(LayerColor::create(Color4B::GREEN, 32, 32));
    clip->addChild(LayerColor::create(Color4B(0, 0, 255, 255), 32, 32));
    clip->addChild(nested);
    root->addChild(clip);
    LayerColor* after = LayerColor::create(Color4B(255, 255, 0, 255), 6, 6);
    after->setPosition(24, 24);
    root->addChild(after);
    Image image = draw(*root, 32, 32);
    EXPECT_EQ(pixel(image, 5, 32 - 5), Color4B(0, 0, 255, 255));
    EXPECT_EQ(pixel(image, 14, 32 - 14), Color4B::GREEN);
    EXPECT_EQ(pixel(image, 21, 32 - 21).a, 0);
    EXPECT_EQ(pixel(image, 27, 32 - 27), Color4B(255, 255, 0, 255));
    EXPECT_TRUE(matchesGolden(image, "clip_nested"));
}

// Drawn into a render texture, saved as PNG and JPEG, read back; and shown by its sprite the right way up.
TEST_F(ClipAndCaptureTest, RenderTextureRoundTrip) {
    RefPtr<RenderTexture> rt = RenderTexture::create(16, 8);
    ASSERT_TRUE(rt);
    RefPtr<Node> content = Node::create();
    content->addChild(LayerColor::create(Color4B::RED, 8, 8));
    LayerColor* half = LayerColor::create(Color4B(0, 255, 0, 128), 8, 4);
    half->setPosition(8, 4);
    content->addChild(half);
    rt->beginWithClear(renderer(), Color4F::BLUE);
    RenderContext::visitInto(renderer(), *content);
    rt->end(renderer());
    renderer().render();

    Image image;
    ASSERT_TRUE(rt->newImage(image));
    EXPECT_EQ(pixel(image, 2, 2), Color4B::RED);
    EXPECT_EQ(pixel(image, 12, 6), Color4B::BLUE);
    const Color4B mixed = pixel(image, 12, 1);  // half green over blue
    EXPECT_NEAR(mixed.g, 128, 2);
    EXPECT_NEAR(mixed.b, 127, 2);

    testsupport::TempDir dir;
    ASSERT_TRUE(rt->saveToFile(dir.file("out.png")));
    ASSERT_TRUE(rt->saveToFile(dir.file("out.jpg")));
    Image png, jpeg;
    ASSERT_TRUE(png.initWithImageFile(dir.file("out.png")));
    ASSERT_TRUE(jpeg.initWithImageFile(dir.file("out.jpg")));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(png.getData()), 16 * 8 * 4),
              std::string(reinterpret_cast<const char*>(image.getData()), 16 * 8 * 4));
    EXPECT_FALSE(jpeg.hasAlpha());
    EXPECT_NEAR(pixel(jpeg, 2, 2).r, 255, 24);
    EXPECT_NEAR(pixel(jpeg, 12, 6).b, 255, 24);
    EXPECT_FALSE(rt->saveToFile(dir.file("missing/folder/out.png")));

    // The sprite shows the picture upright: red at the left, blue at the top right.
    Image shown = draw(*rt, 16, 8);
    EXPECT_EQ(pixel(shown, 2, 2), Color4B::RED);
    EXPECT_EQ(pixel(shown, 12, 6), Color4B::BLUE);
    EXPECT_NEAR(pixel(shown, 12, 1).g, 128, 3);
    EXPECT_TRUE(matchesGolden(shown, "render_texture_round_trip"));
}

// A capture of a rectangle away from the origin, at twice the scale, with a clip inside the captured node.
TEST_F(ClipAndCaptureTest, CaptureOfANodeWithinARectangle) {
    RefPtr<Node> root = Node::create();
    root->addChild(LayerColor::create(Color4B::RED, 100, 100));
    ClippingRectangleNode* clip = ClippingRectangleNode::create(Rect(50, 50, 10, 20));
    clip->addChild(LayerColor::create(Color4B::GREEN, 100, 100));
    root->addChild(clip);
    Image image;
    CaptureOptions options;
    options.scale = 2.0f;
    ASSERT_TRUE(captureNode(renderer(), *root, Rect(40, 40, 30, 20), image, options));
    ASSERT_EQ(image.getWidth(), 60);
    ASSERT_EQ(image.getHeight(), 40);
    // Green covers world x 50..60, y 50..60 of the rectangle: pixels x 20..39, rows (top first) 0..19.
    int green = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) {
            green += pixel(image, x, y) == Color4B::GREEN ? 1 : 0;
        }
    }
    EXPECT_EQ(green, 20 * 20);
    EXPECT_EQ(pixel(image, 25, 5), Color4B::GREEN);
    EXPECT_EQ(pixel(image, 25, 25), Color4B::RED);
    EXPECT_EQ(pixel(image, 5, 5), Color4B::RED);
    testsupport::LogCapture log;
    EXPECT_FALSE(captureNode(renderer(), *root, Rect(0, 0, 0, 5), image));
}

// A node inside a tree is captured where its parents place it now, also after they moved since it was drawn.
TEST_F(ClipAndCaptureTest, CaptureFollowsParentsMovedSinceTheLastDraw) {
    RefPtr<Node> root = Node::create();
    Node* parent = Node::create();
    root->addChild(parent);
    LayerColor* square = LayerColor::create(Color4B::GREEN, 10, 10);
    parent->addChild(square);
    Image image;
    ASSERT_TRUE(captureNode(renderer(), *square, Rect(0, 0, 40, 10), image));
    EXPECT_EQ(pixel(image, 5, 5), Color4B::GREEN);
    root->setPosition(20, 0);
    ASSERT_TRUE(captureNode(renderer(), *square, Rect(0, 0, 40, 10), image));
    EXPECT_EQ(pixel(image, 5, 5), Color4B::TRANSPARENT);
    EXPECT_EQ(pixel(image, 25, 5), Color4B::GREEN);
}

}  // namespace
