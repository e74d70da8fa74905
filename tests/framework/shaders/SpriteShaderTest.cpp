#include <cstdlib>

#include "../touch/FrameworkTestSupport.h"
#include "engine/platform/Image.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Layer.h"
#include "engine/scene/RenderContext.h"
#include "engine/scene/Sprite.h"
#include "framework/nodes/KZSprite.h"
#include "framework/shaders/KZSpriteShader.h"
#include "framework/shaders/KZSpriteShaderGray.h"
#include "support/TestSupport.h"
#include "support/TestTextures.h"

namespace {

using engine::Color4B;
using engine::Image;
using engine::Node;
using engine::RefPtr;
using engine::Texture2D;
using engine::Vec2;
using framework::KZSprite;
using framework::KZSpriteBlendEquation;
using framework::KZSpriteShader;
using framework::KZSpriteShaderGray;
using framework::KZSpriteShaderMosaic;
using frameworktest::pixel;
using testsupport::makeTexture;

// Every pixel its own colour: a block average is plainly different from any single pixel.
Color4B gradient(int x, int y) {
    return Color4B(static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4),
                   static_cast<uint8_t>((x * 7 + y * 3) % 256), 255);
}

using SpriteShaderTest = frameworktest::DrawTest;

// Grey is taken after tint and opacity; alpha passes through, so a half-transparent node stays half-transparent.
TEST_F(SpriteShaderTest, GreyKeepsAlphaAndWeighsTheTintedColour) {
    RefPtr<Node> root = Node::create();
    KZSprite* sprite = KZSprite::createWithTexture(
        makeTexture(16, 16, [](int x, int) { return x < 8 ? Color4B(255, 0, 0, 255) : Color4B(0, 255, 0, 255); }));
    sprite->setAnchorPoint(Vec2(0, 0));
    root->addChild(sprite);
    sprite->setGrayEnabled(true, true);
    EXPECT_EQ(sprite->getGLProgram(), KZSpriteShaderGray::getShader());
    Image image = draw(*root, 16, 16);
    EXPECT_NEAR(pixel(image, 2, 8).r, 0.299 * 255, 2);
    EXPECT_NEAR(pixel(image, 12, 8).g, 0.587 * 255, 2);
    EXPECT_TRUE(frameworktest::matchesGolden(image, __FILE__, "gray_red_green"));

    sprite->setOpacity(128);
    sprite->setColor(engine::Color3B(255, 0, 0));  // the green half turns black before the conversion
    image = draw(*root, 16, 16);
    EXPECT_NEAR(pixel(image, 2, 8).a, 128, 1);
    EXPECT_NEAR(pixel(image, 2, 8).r, 0.299 * 128, 2);  // premultiplied
    EXPECT_EQ(pixel(image, 12, 8).r, 0);
    EXPECT_NEAR(pixel(image, 12, 8).a, 128, 1);

    sprite->setGrayEnabled(false, true);
    EXPECT_EQ(sprite->getGLProgram(), nullptr);
    // One program for every greyed node.
    EXPECT_EQ(KZSpriteShaderGray::getShader(), KZSpriteShader::getShader("gray"));
}

// The mosaic over a render target's texture (shown the right way up, as the import does): every block of the
// window is one colour, the average of its pixels; two sprites sharing the program keep their own block sizes.
TEST_F(SpriteShaderTest, MosaicDrawsUniformBlocksOfItsOwnSize) {
    RefPtr<engine::RenderTarget> source = engine::RenderTarget::create(32, 32);
    ASSERT_TRUE(source);
    {
        RefPtr<Node> picture = Node::create();
        engine::Sprite* s = engine::Sprite::createWithTexture(makeTexture(32, 32, gradient));
        s->setAnchorPoint(Vec2(0, 0));
        picture->addChild(s);
        engine::RenderTarget::BeginOptions options;
        options.clearColor = engine::Color4F::TRANSPARENT;
        source->begin(renderer(), options);
        engine::RenderContext::visitInto(renderer(), *picture);
        source->end(renderer());
        renderer().render();
    }
    RefPtr<Node> root = Node::create();
    KZSpriteShaderMosaic* eight = KZSpriteShaderMosaic::create(source->getTexture());
    KZSpriteShaderMosaic* four = KZSpriteShaderMosaic::create(source->getTexture());
    ASSERT_NE(eight, nullptr);
    EXPECT_FLOAT_EQ(eight->getMosaic(), 12.0f);
    for (float bad : {0.0f, -3.0f}) {
        eight->setMosaic(bad);
        EXPECT_FLOAT_EQ(eight->getMosaic(), 12.0f);
    }
    eight->setMosaic(8);
    four->setMosaic(4);
    eight->setMosaic(-1);
    EXPECT_FLOAT_EQ(eight->getMosaic(), 8.0f);
    for (auto [sprite, x] : {std::pair{eight, 0.0f}, std::pair{four, 32.0f}}) {
        sprite->setFlippedY(true);
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setPosition(x, 0);
        sprite->setColor(engine::Color3B(0, 0, 0));  // ignored by the program
        root->addChild(sprite);
    }
    EXPECT_EQ(eight->getProgramState()->getProgram(), four->getProgramState()->getProgram());
    Image image = draw(*root, 64, 32);
    auto uniform = [&](int x0, int y0, int size) {
        const Color4B first = pixel(image, x0, y0);
        for (int y = y0; y < y0 + size; ++y) {
            for (int x = x0; x < x0 + size; ++x) {
                const Color4B p = pixel(image, x, y);
                if (std::abs(p.r - first.r) > 1 || std::abs(p.g - first.g) > 1 || std::abs(p.b - first.b) > 1) {
                    return false;
                }
            }
        }
        return true;
    };
    EXPECT_TRUE(uniform(8, 8, 8));
    EXPECT_TRUE(uniform(16, 0, 8));
    EXPECT_FALSE(uniform(4, 8, 8));  // straddles two blocks
    EXPECT_TRUE(uniform(36, 4, 4));
    EXPECT_FALSE(uniform(36, 4, 8));
    EXPECT_GT(pixel(image, 20, 20).g, 0);  // not the black tint
    EXPECT_TRUE(frameworktest::matchesGolden(image, __FILE__, "mosaic_8_and_4", 3));
}

TEST_F(SpriteShaderTest, ProgramCacheBuildsEachNameOnce) {
    engine::GLProgram* first = KZSpriteShader::addShader("testFlat", engine::ProgramCache::texturedFragmentSource());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(KZSpriteShader::addShader("testFlat", engine::ProgramCache::grayFragmentSource()), first);
    EXPECT_EQ(KZSpriteShader::getShader("testFlat"), first);
    EXPECT_EQ(KZSpriteShader::getShader("neverMade"), nullptr);
    {
        testsupport::LogCapture logs;  // the compile log of a broken source is expected here
        EXPECT_EQ(KZSpriteShader::addShader("testBroken", "void main() { nonsense }"), nullptr);
        const size_t lines = logs.lines().size();
        EXPECT_EQ(KZSpriteShader::addShader("testBroken", engine::ProgramCache::texturedFragmentSource()), nullptr);
        EXPECT_EQ(logs.lines().size(), lines);  // not compiled again
    }

    // A mask texture on a program without "u_mask" binds nothing and the sprite draws as usual.
    KZSpriteShaderMosaic* sprite =
        KZSpriteShaderMosaic::create(makeTexture(8, 8, [](int, int) { return Color4B(10, 200, 30, 255); }));
    sprite->setMaskTexture(makeTexture(2, 2, [](int, int) { return Color4B::WHITE; }));
    EXPECT_EQ(sprite->getMaskLocation(), -1);
    sprite->setMosaic(2);
    sprite->setAnchorPoint(Vec2(0, 0));
    RefPtr<Node> root = Node::create();
    root->addChild(sprite);
    EXPECT_EQ(pixel(draw(*root, 8, 8), 4, 4), Color4B(10, 200, 30, 255));
    EXPECT_EQ(KZSpriteShaderMosaic::create(nullptr), nullptr);
}

// The blend equation applies to the node's visit, children included, and is put back behind it; mode 0 changes
// nothing at all.
TEST_F(SpriteShaderTest, BlendEquationWrapsTheVisit) {
    Texture2D* red = makeTexture(8, 8, [](int, int) { return Color4B(255, 0, 0, 255); });
    // Mode -1: a plain framework sprite in its place.
    auto build = [&](int mode) {
        RefPtr<Node> root = Node::create();
        root->addChild(engine::LayerColor::create(Color4B(255, 255, 255, 255), 24, 8));
        auto* blend = new KZSpriteBlendEquation();
        blend->initWithTexture(red);
        blend->autorelease();
        KZSprite* sprite = mode < 0 ? KZSprite::createWithTexture(red) : blend;
        if (mode == 1) {
            blend->setBlendGlFuncSubtract();
        } else if (mode == 2) {
            blend->setBlendGlFuncReverseSutract();
        }
        sprite->setAnchorPoint(Vec2(0, 0));
        engine::Sprite* child = engine::Sprite::createWithTexture(red);
        child->setAnchorPoint(Vec2(0, 0));
        child->setPosition(8, 0);
        sprite->addChild(child);
        root->addChild(sprite);
        engine::Sprite* after = engine::Sprite::createWithTexture(red);
        after->setAnchorPoint(Vec2(0, 0));
        after->setPosition(16, 0);
        root->addChild(after);
        return root;
    };
    draw(*build(-1), 24, 8);
    const int plainCommands = renderer().getStats().commands;
    Image plain = draw(*build(0), 24, 8);
    EXPECT_EQ(renderer().getStats().commands, plainCommands);
    EXPECT_EQ(pixel(plain, 4, 4), Color4B(255, 0, 0, 255));
    // Reverse subtract: white x (1 - 1) - red = nothing, for the node and its child; the sibling after is normal.
    Image reversed = draw(*build(2), 24, 8);
    EXPECT_EQ(pixel(reversed, 4, 4), Color4B(0, 0, 0, 0));
    EXPECT_EQ(pixel(reversed, 12, 4), Color4B(0, 0, 0, 0));
    EXPECT_EQ(pixel(reversed, 20, 4), Color4B(255, 0, 0, 255));
    EXPECT_GT(renderer().getStats().commands, plainCommands);
}

}  // namespace
