#include "NodesTestSupport.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Layer.h"
#include "engine/scene/RenderContext.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrame.h"
#include "support/TestSupport.h"

namespace {

using namespace engine;
using nodestest::matchesGolden;
using nodestest::NodeDrawTest;
using nodestest::pixel;

// Quarters, top row first: red | green over blue | white.
Color4B quarters(int x, int y) {
    return y < 2 ? (x < 2 ? Color4B::RED : Color4B::GREEN) : (x < 2 ? Color4B::BLUE : Color4B::WHITE);
}

Color4B opaqueWhite(int, int) {
    return Color4B::WHITE;
}

Color4B halfWhite(int, int) {
    return Color4B(255, 255, 255, 128);
}

class SpriteDrawTest : public NodeDrawTest {
protected:
    Sprite* quartersSprite(float x, float y, float scale = 4.0f) {
        Sprite* s = Sprite::createWithTexture(texture_);
        s->setPosition(x, y);
        s->setScale(scale);
        return s;
    }
    void SetUp() override {
        NodeDrawTest::SetUp();
        if (!IsSkipped()) {
            texture_ = makeTexture(4, 4, quarters);
        }
    }
    Texture2D* texture_ = nullptr;
};

// Anchor, rotation, skew, flips and scale in one picture; the flips are also checked pixel by pixel.
TEST_F(SpriteDrawTest, TransformsAnchorSkewRotationAndFlips) {
    RefPtr<Node> root = Node::create();
    Sprite* plain = quartersSprite(12, 52);  // 16x16 centred on its anchor
    Sprite* corner = quartersSprite(24, 44);
    corner->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    Sprite* flippedX = quartersSprite(52, 52);
    flippedX->setFlippedX(true);
    Sprite* flippedY = quartersSprite(52, 28);
    flippedY->setFlippedY(true);
    Sprite* rotated = quartersSprite(14, 18);
    rotated->setRotation(30);
    Sprite* skewed = quartersSprite(34, 14);
    skewed->setSkewX(30);
    for (Sprite* s : {plain, corner, flippedX, flippedY, rotated, skewed}) {
        root->addChild(s);
    }
    Image image = draw(*root, 64, 64, Color4F(0.1f, 0.1f, 0.1f, 1.0f));
    // Rows are top first: the plain sprite spans x 4..19, y (from the top) 4..19.
    EXPECT_EQ(pixel(image, 6, 6), Color4B::RED);
    EXPECT_EQ(pixel(image, 17, 6), Color4B::GREEN);
    EXPECT_EQ(pixel(image, 6, 17), Color4B::BLUE);
    // Anchor (0, 0) at (24, 44): the picture's bottom-left corner sits there.
    EXPECT_EQ(pixel(image, 25, 64 - 45), Color4B::BLUE);
    EXPECT_EQ(pixel(image, 23, 64 - 45), Color4B(26, 26, 26, 255));
    // Flipped about the vertical axis: green on the left; about the horizontal one: blue on top.
    EXPECT_EQ(pixel(image, 46, 6), Color4B::GREEN);
    EXPECT_EQ(pixel(image, 46, 64 - 34), Color4B::BLUE);
    EXPECT_TRUE(matchesGolden(image, "sprite_transforms"));
}

// A trimmed, rotated atlas frame shows the picture upright at its untrimmed place.
TEST_F(SpriteDrawTest, RotatedTrimmedFrameShowsUpright) {
    // The 4x2 picture (red left half, green right half) stored turned a quarter clockwise at (2, 1): in the
    // texture it is 2 wide and 4 high, red on the top rows.
    Texture2D* atlas = makeTexture(8, 8, [](int x, int y) {
        if (x >= 2 && x < 4 && y >= 1 && y < 5) {
            return y < 3 ? Color4B::RED : Color4B::GREEN;
        }
        return Color4B::TRANSPARENT;
    });
    // Original 6x2, trimmed to 4x2 and shifted right by 1 from the centre.
    SpriteFrame* frame = SpriteFrame::createWithTexture(atlas, Rect(2, 1, 4, 2), true, Vec2(1, 0), Size(6, 2));
    Sprite* s = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), Size(6, 2));
    s->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    s->setScale(2);
    Image image = draw(*s, 12, 4);
    // 2 points of empty margin on the left (scaled 1 + 1 offset = 2 pixels... x2), then red, then green.
    EXPECT_EQ(pixel(image, 3, 2).a, 0);
    EXPECT_EQ(pixel(image, 5, 2), Color4B::RED);
    EXPECT_EQ(pixel(image, 9, 2), Color4B::GREEN);
    EXPECT_EQ(pixel(image, 11, 2), Color4B::GREEN);
}

// Displayed opacity cascades; premultiplied and straight textures end in the same pixels.
TEST_F(SpriteDrawTest, CascadingOpacityInBothBlendModes) {
    struct Case {
        bool cascade;
        bool premultiplied;
        uint8_t expectedAlpha;
    };
    const Case cases[] = {{true, true, 64}, {true, false, 64}, {false, true, 128}, {false, false, 128}};
    for (const Case& c : cases) {
        RefPtr<Node> parent = Node::create();
        parent->setOpacity(128);
        parent->setCascadeOpacityEnabled(c.cascade);
        Sprite* child = Sprite::createWithTexture(makeTexture(2, 2, halfWhite, c.premultiplied));
        ASSERT_EQ(child->getBlendFunc(),
                  c.premultiplied ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED);
        child->setOpacity(255);
        child->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        child->setScale(4);
        parent->addChild(child);
        Image image = draw(*parent, 8, 8, Color4F::BLACK);
        const Color4B p = pixel(image, 4, 4);
        // Half-transparent white texture over black at displayed opacity: r = 255 * 0.5 * opacity.
        EXPECT_NEAR(p.r, c.expectedAlpha, 2) << "cascade " << c.cascade << " premultiplied " << c.premultiplied;
    }
}

// A batch draws exactly what the same sprites draw on their own, in one command and one draw call.
// A red-tinted sprite at half opacity with a half-transparent white texture over an opaque blue layer, worked by
// hand: coverage 0.5 x 0.5 = 0.25, so r = 255 x 0.25 = 64, b = 255 x 0.75 = 191, and the target stays opaque.
TEST_F(SpriteDrawTest, TintedHalfTransparentSpriteOverAColourLayer) {
    for (const bool premultiplied : {true, false}) {
        RefPtr<Node> root = Node::create();
        root->addChild(LayerColor::create(Color4B(0, 0, 255, 255), 8, 8));
        Sprite* sprite = Sprite::createWithTexture(makeTexture(2, 2, halfWhite, premultiplied));
        sprite->setColor(Color3B(255, 0, 0));
        sprite->setOpacity(128);
        sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        sprite->setScale(4);
        root->addChild(sprite);
        const Color4B p = pixel(draw(*root, 8, 8), 4, 4);
        EXPECT_NEAR(p.r, 64, 2) << premultiplied;
        EXPECT_EQ(p.g, 0) << premultiplied;
        EXPECT_NEAR(p.b, 191, 2) << premultiplied;
        EXPECT_EQ(p.a, 255) << premultiplied;
    }
}

TEST_F(SpriteDrawTest, BatchedAndUnbatchedDrawTheSamePixels) {
    auto build = [&](Node* parent) {
        for (int i = 0; i < 60; ++i) {
            Sprite* s = Sprite::createWithTexture(texture_);
            s->setPosition(static_cast<float>(5 + (i * 37) % 54), static_cast<float>(5 + (i * 23) % 54));
            s->setRotation(static_cast<float>(i * 17));
            s->setScale(1.0f + static_cast<float>(i % 3));
            s->setOpacity(static_cast<uint8_t>(255 - i * 2));
            s->setFlippedX(i % 2 == 0);
            s->setLocalZOrder(i % 5);
            parent->addChild(s);
        }
    };
    RefPtr<Node> plain = Node::create();
    build(plain.get());
    Image a = draw(*plain, 64, 64);
    const FrameStats plainStats = renderer().getStats();
    RefPtr<SpriteBatchNode> batch = SpriteBatchNode::createWithTexture(texture_, 60);
    build(batch.get());
    Image b = draw(*batch, 64, 64);
    const FrameStats batchStats = renderer().getStats();
    ASSERT_EQ(a.getWidth(), b.getWidth());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.getData()), 64 * 64 * 4),
              std::string(reinterpret_cast<const char*>(b.getData()), 64 * 64 * 4));
    EXPECT_EQ(batchStats.drawCalls, 1);
    EXPECT_EQ(plainStats.drawCalls, 1);  // consecutive sprites of one texture merge as well
    EXPECT_EQ(batchStats.quads, 60);
    EXPECT_EQ(batch->getDrawnQuadCount(), 60u);
}

TEST_F(SpriteDrawTest, BatchRefusesSpritesOfAnotherTextureAndOtherNodes) {
    RefPtr<SpriteBatchNode> batch = SpriteBatchNode::createWithTexture(texture_);
    testsupport::LogCapture log;
    batch->addChild(Sprite::createWithTexture(makeTexture(1, 1, opaqueWhite)));
    batch->addChild(Node::create());
    EXPECT_EQ(batch->getChildrenCount(), 0u);
    EXPECT_EQ(log.errorCount(), 2u);
    batch->addChild(Sprite::createWithTexture(texture_));
    EXPECT_EQ(batch->getChildrenCount(), 1u);
}

// A sprite of another texture under a batched sprite shows its own texture, not the batch's.
TEST_F(SpriteDrawTest, ChildOfABatchedSpriteKeepsItsOwnTexture) {
    RefPtr<SpriteBatchNode> batch = SpriteBatchNode::createWithTexture(texture_);
    Sprite* parent = quartersSprite(4, 4, 2.0f);  // 8x8 at the bottom-left
    batch->addChild(parent);
    Sprite* child = Sprite::createWithTexture(makeTexture(1, 1, opaqueWhite));
    child->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    child->setPosition(6, 0);  // in the parent's 4x4 space: x 6..7, scaled to 12..14 in the world
    parent->addChild(child);
    Image image = draw(*batch, 16, 8);
    EXPECT_EQ(pixel(image, 12, 7), Color4B::WHITE);
    EXPECT_EQ(pixel(image, 1, 1), Color4B::RED);
}

// 10,000 sprites in a batch are one draw call; past 16,384 quads (16-bit indices) the renderer splits.
TEST_F(SpriteDrawTest, DrawCallsOfLargeBatches) {
    struct Case {
        int sprites;
        int drawCalls;
    };
    for (const Case c : {Case{10000, 1}, Case{20000, 2}}) {
        RefPtr<SpriteBatchNode> batch = SpriteBatchNode::createWithTexture(texture_, static_cast<size_t>(c.sprites));
        for (int i = 0; i < c.sprites; ++i) {
            Sprite* s = Sprite::createWithTexture(texture_);
            s->setPosition(static_cast<float>(i % 100), static_cast<float>(i / 100 % 100));
            batch->addChild(s);
        }
        draw(*batch, 100, 100);
        EXPECT_EQ(renderer().getStats().drawCalls, c.drawCalls) << c.sprites;
        EXPECT_EQ(renderer().getStats().quads, c.sprites);
    }
}

// A custom fragment program with a uniform per sprite: each sprite draws with its own value.
TEST_F(SpriteDrawTest, CustomProgramWithUniform) {
    RefPtr<GLProgram> program = GLProgram::createWithFragment(
        "varying vec4 v_color; varying vec2 v_texCoord; uniform sampler2D u_texture; uniform vec4 u_tint;\n"
        "void main() { vec4 c = texture2D(u_texture, v_texCoord) * v_color; gl_FragColor = vec4(c.rgb * "
        "u_tint.rgb, c.a); }");
    ASSERT_TRUE(program);
    RefPtr<Node> root = Node::create();
    const float tints[2][3] = {{1, 0, 0}, {0, 0.5f, 1}};
    for (int i = 0; i < 2; ++i) {
        Sprite* s = Sprite::createWithTexture(makeTexture(2, 2, opaqueWhite));
        s->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        s->setPosition(static_cast<float>(i * 8), 0);
        s->setScale(4);
        ProgramState* state = ProgramState::create(program.get());
        state->setUniform("u_tint", tints[i][0], tints[i][1], tints[i][2], 1.0f);
        s->setProgramState(state);
        EXPECT_EQ(s->getGLProgram(), program.get());
        root->addChild(s);
    }
    Sprite* plain = Sprite::createWithTexture(makeTexture(2, 2, opaqueWhite));
    plain->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    plain->setPosition(16, 0);
    plain->setScale(4);
    root->addChild(plain);
    Image image = draw(*root, 24, 8);
    EXPECT_EQ(pixel(image, 3, 3), Color4B(255, 0, 0, 255));
    EXPECT_NEAR(pixel(image, 11, 3).g, 128, 1);
    EXPECT_EQ(pixel(image, 11, 3).b, 255);
    EXPECT_EQ(pixel(image, 19, 3), Color4B::WHITE);  // the default program after the custom one
    EXPECT_TRUE(matchesGolden(image, "sprite_custom_program"));
}

// A node that draws its subtree with the subtract equation, the way the framework's blend-equation sprite does.
class SubtractNode : public Node {
public:
    static SubtractNode* create() {
        auto* n = new SubtractNode();
        n->autorelease();
        return n;
    }
    void visit(DrawContext& context) override {
        RenderContext* rc = RenderContext::from(context);
        rc->getRenderer().addBlendEquation(getGlobalZOrder(), BlendEquation::Subtract);
        Node::visit(context);
        rc->getRenderer().addBlendEquation(getGlobalZOrder(), BlendEquation::Add);
    }
};

TEST_F(SpriteDrawTest, BlendEquationSubtractIsRestoredAfterTheNode) {
    RefPtr<Node> root = Node::create();
    auto greySquare = [&](float x) {
        Sprite* s = Sprite::createWithTexture(makeTexture(2, 2, [](int, int) { return Color4B(128, 128, 128, 255); }));
        s->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        s->setPosition(x, 0);
        s->setScale(4);
        s->setBlendFunc(BlendFunc{1, 1});  // ONE, ONE: the equation alone decides
        return s;
    };
    SubtractNode* subtract = SubtractNode::create();
    subtract->addChild(greySquare(0));
    root->addChild(subtract);
    root->addChild(greySquare(8));
    Image image = draw(*root, 16, 8, Color4F(0.25f, 0.25f, 0.25f, 1.0f));
    // Subtract is source - destination.
    EXPECT_NEAR(pixel(image, 3, 3).r, 128 - 64, 2);
    EXPECT_EQ(pixel(image, 3, 3).a, 0);               // alpha is subtracted too: 1 - 1
    EXPECT_NEAR(pixel(image, 11, 3).r, 128 + 64, 2);  // added again after the node
    EXPECT_EQ(renderer().getBlendEquation(), BlendEquation::Add);
    EXPECT_TRUE(matchesGolden(image, "sprite_blend_subtract"));
}

TEST_F(SpriteDrawTest, ContentSizeStretchesAndEmptySpriteDrawsNothing) {
    Sprite* s = Sprite::createWithTexture(texture_, Rect(0, 0, 2, 2));  // the red quarter
    EXPECT_EQ(s->getContentSize(), Size(2, 2));
    s->setContentSize(Size(8, 4));
    s->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    Image image = draw(*s, 8, 4);
    EXPECT_EQ(pixel(image, 0, 0), Color4B::RED);
    EXPECT_EQ(pixel(image, 7, 3), Color4B::RED);
    // Culling by the context's view: a sprite wholly outside is not queued, one touching it is.
    RefPtr<Node> root = Node::create();
    for (float x : {-20.0f, 5.0f, 70.0f}) {
        Sprite* c = Sprite::createWithTexture(texture_);  // 4x4 around x
        c->setPosition(x, 5);
        root->addChild(c);
    }
    RenderContext view(renderer(), Rect(0, 0, 64, 64));
    root->visit(view);
    renderer().render();
    EXPECT_EQ(renderer().getStats().quads, 1);
    RefPtr<Sprite> empty = Sprite::create();
    draw(*empty, 4, 4);
    EXPECT_EQ(renderer().getStats().quads, 0);
    EXPECT_EQ(Sprite::create("no/such/file.png"), nullptr);
}

}  // namespace
