/*
 * Checks the renderer by drawing small scenes offscreen and comparing pixels, golden images and
 * draw statistics. A test queues quads and state commands inside renderScene, which executes them
 * before returning, so statistics read afterwards belong to that frame. Quads are placed with y
 * counted from the bottom, while pixelAt counts rows from the top, so expected positions are
 * flipped. The renderer is shared between tests, so changes to its state have to be undone. The
 * last test checks colour and box arithmetic without the fixture.
 */
#include <cstring>

#include "RenderTestSupport.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/Renderer.h"

namespace {

using namespace engine;
using rendertest::GLTest;
using rendertest::matchesGolden;
using rendertest::pixelAt;
using rendertest::quadAt;
using rendertest::solidImage;

class RendererTest : public GLTest {
protected:
    /// A 4x4 texture: opaque red/green/blue/white quarters with a half-transparent yellow centre column.
    Texture2D* patternTexture(bool premultiply) {
        std::vector<uint8_t> px(4 * 4 * 4);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                Color4B c = y < 2 ? (x < 2 ? Color4B::RED : Color4B::GREEN) : (x < 2 ? Color4B::BLUE : Color4B::WHITE);
                // Replaces column 1 in all four rows, so of the left-hand quarters only column 0
                // stays red above and blue below.
                if (x == 1) {
                    c = Color4B(255, 255, 0, 128);
                }
                uint8_t* p = &px[(y * 4 + x) * 4];
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                p[3] = c.a;
            }
        }
        Image image;
        image.initWithRawData(4, 4, Image::PixelFormat::RGBA8888, std::move(px));
        Texture2D::Options options;
        // Decides whether colours are multiplied by alpha when the texture is made: the yellow
        // (255, 255, 0, 128) then becomes about (128, 128, 0, 128).
        options.premultiply = premultiply;
        // Nearest sampling keeps hard edges when 4 texels cover 8 pixels, so each texel is an even
        // 2x2 block and single pixels can be compared exactly.
        options.filter = Texture2D::Filter::Nearest;
        return Texture2D::createWithImage(image, options);
    }

    void addQuad(const Quad& q, Texture2D* texture = nullptr, BlendFunc blend = BlendFunc::ALPHA_PREMULTIPLIED,
                 float z = 0.0f, ProgramState* state = nullptr, GLProgram* program = nullptr) {
        QuadCommand cmd;
        cmd.globalZ = z;
        cmd.texture = texture;
        cmd.blend = blend;
        cmd.state = state;
        cmd.program = program;
        // Points at the caller's quad, often a temporary that is gone when the calling statement
        // ends, while drawing happens later in render(). The tests therefore count on addQuads
        // being done with the pointer when it returns.
        cmd.quads = &q;
        cmd.quadCount = 1;
        renderer().addQuads(cmd);
    }
};

// Opacity through both blend rules: a premultiplied texture with a premultiplied vertex colour and a straight
// texture with (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) must give the same picture.
TEST_F(RendererTest, TextureColourAndOpacityInBothBlendModes) {
    Texture2D* premul = patternTexture(true);
    Texture2D* straight = patternTexture(false);
    ASSERT_TRUE(premul && straight);
    EXPECT_TRUE(premul->hasPremultipliedAlpha());
    EXPECT_FALSE(straight->hasPremultipliedAlpha());
    // The same half-opaque white in both conventions: premultiplied scales the colour channels
    // down to 128 as well, straight leaves them at 255 and lets the blend rule apply the alpha.
    const Color4B halfPremul(128, 128, 128, 128), halfStraight(255, 255, 255, 128);
    Image image = renderScene(
        32, 24,
        [&](Renderer&) {
            addQuad(quadAt(0, 12, 8, 8), premul);
            addQuad(quadAt(8, 12, 8, 8), premul, BlendFunc::ALPHA_PREMULTIPLIED);
            addQuad(quadAt(8, 12, 8, 8, halfPremul), premul);  // drawn twice: half over full
            addQuad(quadAt(16, 12, 8, 8, halfPremul), premul);
            addQuad(quadAt(24, 12, 8, 8, halfStraight), straight, BlendFunc::ALPHA_NON_PREMULTIPLIED);
            addQuad(quadAt(0, 0, 16, 8, Color4B(0, 0, 255, 255)));
            addQuad(quadAt(16, 0, 16, 8, Color4B(128, 0, 0, 128)));  // premultiplied half red
        },
        Color4F(0.5f, 0.5f, 0.5f, 1.0f));
    // The textured quads have y from 12 to 20 in a scene 24 high, which is image rows 24 - 20 = 4
    // to 24 - 12 - 1 = 11. The loop compares the premultiplied quad at x 16 with the straight one
    // at x 24, pixel by pixel.
    for (int y = 4; y < 12; ++y) {
        for (int x = 0; x < 8; ++x) {
            const Color4B a = pixelAt(image, 16 + x, y), b = pixelAt(image, 24 + x, y);
            EXPECT_NEAR(a.r, b.r, 2) << x << "," << y;
            EXPECT_NEAR(a.g, b.g, 2) << x << "," << y;
            EXPECT_NEAR(a.b, b.b, 2) << x << "," << y;
            // Weighting source alpha by itself would leave about 64 + 127 = 191 here for an opaque
            // texel at half opacity. Staying at 255 requires the alpha channel to add the source
            // alpha in full: 128 + 127.
            EXPECT_EQ(b.a, 255) << "straight alpha must not punch holes into an opaque target";
        }
    }
    EXPECT_EQ(pixelAt(image, 0, 4), Color4B::RED);              // texture's top-left quarter on top
    EXPECT_EQ(pixelAt(image, 6, 10), Color4B::WHITE);           // bottom-right quarter at the bottom
    EXPECT_EQ(pixelAt(image, 2, 20), Color4B(0, 0, 255, 255));  // blue quad
    // The premultiplied source is added whole and the grey is scaled by what the alpha leaves: 128
    // + 128 x 127/255 is about 192 in red. Green has no source part, so only the 64 of grey
    // remains.
    EXPECT_NEAR(pixelAt(image, 20, 20).r, 128 + 64, 2);         // half red over grey
    EXPECT_NEAR(pixelAt(image, 20, 20).g, 64, 2);
    EXPECT_TRUE(matchesGolden(image, "quads_blend"));
}

TEST_F(RendererTest, BatchedAndUnbatchedDrawingGiveIdenticalPixels) {
    Texture2D* texture = patternTexture(true);
    auto scene = [&](bool splitEveryQuad) {
        return renderScene(40, 40, [&](Renderer& r) {
            for (int i = 0; i < 30; ++i) {
                // The steps 7 and 11 scatter the quads so that many overlap, which makes the
                // result depend on drawing order. The largest offset is 31, so an 8-pixel quad
                // still fits into 40.
                const float x = static_cast<float>((i * 7) % 32), y = static_cast<float>((i * 11) % 32);
                // Opacity rises from 80 to 80 + 29 x 5 = 225, within a byte, so each quad leaves a
                // different trace where quads overlap.
                addQuad(quadAt(x, y, 8, 8, Color4B(255, 255, 255, static_cast<uint8_t>(80 + i * 5))), texture);
                if (splitEveryQuad) {
                    // A custom command that does nothing still has to run at its place in the
                    // queue, so the quads before it must be drawn first. That gives 30 draw calls
                    // for 30 quads.
                    r.addCustom(0, [](Renderer&) {});
                }
            }
        });
    };
    Image batched = scene(false);
    // Has to be read before the second scene, whose frame brings its own statistics.
    EXPECT_EQ(renderer().getStats().drawCalls, 1);
    Image unbatched = scene(true);
    EXPECT_EQ(renderer().getStats().drawCalls, 30);
    ASSERT_EQ(batched.getDataLen(), unbatched.getDataLen());
    EXPECT_EQ(0, std::memcmp(batched.getData(), unbatched.getData(), batched.getDataLen()));
}

TEST_F(RendererTest, DrawCallsFollowTheFlushRules) {
    // Two separate textures with the same content, so it is the texture object and not its pixels
    // that decides whether a batch ends. The RefPtrs keep both alive through all the cases.
    RefPtr<Texture2D> a = patternTexture(true), b = patternTexture(true);
    GLProgram* gray = ProgramCache::getInstance()->getProgram(ProgramCache::kGray);
    ASSERT_TRUE(gray);
    struct Case {
        const char* name;
        std::function<void()> queue;
        int drawCalls;
        int quads;
    };
    const Case cases[] = {
        {"10,000 quads of one texture are one call",
         [&] {
             // This vector is destroyed when the queueing function returns, which is before the
             // frame is rendered.
             std::vector<Quad> quads(10000, quadAt(0, 0, 1, 1));
             QuadCommand cmd;
             cmd.texture = a;
             cmd.quads = quads.data();
             cmd.quadCount = quads.size();
             renderer().addQuads(cmd);
         },
         1, 10000},
        {"10,000 single-quad commands of one texture are one call",
         [&] {
             for (int i = 0; i < 10000; ++i) {
                 addQuad(quadAt(static_cast<float>(i % 8), 0, 1, 1), a);
             }
         },
         1, 10000},
        {"a batch splits every 16,384 quads (16-bit indices)",
         [&] {
             // Four vertices per quad make 16,384 x 4 = 65,536, all that a 16-bit index can
             // address. So 40,000 quads split into 16,384 + 16,384 + 7,232, which is three calls.
             for (int i = 0; i < 40000; ++i) {
                 addQuad(quadAt(0, 0, 1, 1), a);
             }
         },
         3, 40000},
        {"alternating textures flush every quad",
         [&] {
             for (int i = 0; i < 20; ++i) {
                 addQuad(quadAt(0, 0, 1, 1), i % 2 ? b.get() : a.get());
             }
         },
         20, 20},
        {"runs of textures flush per run",
         [&] {
             for (int i = 0; i < 20; ++i) {
                 addQuad(quadAt(0, 0, 1, 1), i < 10 ? a.get() : b.get());
             }
         },
         2, 20},
        {"program and blend changes flush",
         [&] {
             // The second quad changes the blend and the third the program, each starting a new
             // batch. The fourth matches the third and joins it, so four quads take three calls.
             addQuad(quadAt(0, 0, 1, 1), a);
             addQuad(quadAt(0, 0, 1, 1), a, BlendFunc::ADDITIVE);
             addQuad(quadAt(0, 0, 1, 1), a, BlendFunc::ADDITIVE, 0, nullptr, gray);
             addQuad(quadAt(0, 0, 1, 1), a, BlendFunc::ADDITIVE, 0, nullptr, gray);
         },
         3, 4},
        {"z sorting regroups interleaved quads into one call",
         [&] {
             // Depths alternate 0, 1, 0, 1, 0, 1. After sorting, texture, blend and program are
             // the same throughout, and a change of z alone does not end a batch.
             for (int i = 0; i < 6; ++i) {
                 addQuad(quadAt(0, 0, 1, 1), a, BlendFunc::ALPHA_PREMULTIPLIED, static_cast<float>(i % 2));
             }
         },
         1, 6},
    };
    for (const Case& c : cases) {
        renderScene(8, 8, [&](Renderer&) { c.queue(); });
        EXPECT_EQ(renderer().getStats().drawCalls, c.drawCalls) << c.name;
        EXPECT_EQ(renderer().getStats().quads, c.quads) << c.name;
        // Each quad counts four vertices; the corners its two triangles share are not counted
        // twice.
        EXPECT_EQ(renderer().getStats().vertices, c.quads * 4) << c.name;
    }
}

TEST_F(RendererTest, GlobalZOrdersDrawingThenSubmissionOrder) {
    int order = 0;
    Image image = renderScene(8, 8, [&](Renderer& r) {
        // After sorting, the sequence is the -1 callback, blue, red, green, then the callback at
        // 2. Red and green tie at z 1 and keep the order in which they were added.
        addQuad(quadAt(0, 0, 8, 8, Color4B::RED), nullptr, BlendFunc::ALPHA_PREMULTIPLIED, 1.0f);
        addQuad(quadAt(0, 0, 8, 8, Color4B::BLUE), nullptr, BlendFunc::ALPHA_PREMULTIPLIED, 0.0f);
        addQuad(quadAt(0, 0, 4, 8, Color4B::GREEN), nullptr, BlendFunc::ALPHA_PREMULTIPLIED, 1.0f);
        // The counter shows the position at which each callback runs. Capturing it by reference
        // works because renderScene draws before it returns.
        r.addCustom(-1.0f, [&order](Renderer&) { EXPECT_EQ(order++, 0); });
        r.addCustom(2.0f, [&order](Renderer&) { EXPECT_EQ(order++, 1); });
    });
    EXPECT_EQ(pixelAt(image, 6, 4), Color4B::RED);    // z 1 above z 0 though added first
    EXPECT_EQ(pixelAt(image, 1, 4), Color4B::GREEN);  // equal z: later submission on top
    // An expectation inside a callback that never ran could not fail, so the total shows that both
    // were called.
    EXPECT_EQ(order, 2);
}

TEST_F(RendererTest, NestedScissorClipsIntersectAndDisjointOnesDrawNothing) {
    auto fill = [&] { addQuad(quadAt(0, 0, 32, 32, Color4B::RED)); };
    Image nested = renderScene(32, 32, [&](Renderer& r) {
        // The outer clip covers 4 to 23 on both axes and the inner one 12 to 31, so the fill may
        // reach only 12 to 23. The probes below sit on both sides of those borders, with rows
        // flipped by 32 - 1 - y.
        r.addPushScissor(0, Rect(4, 4, 20, 20));
        r.addPushScissor(0, Rect(12, 12, 20, 20));
        fill();
        r.addPopScissor(0);
        addQuad(quadAt(0, 4, 32, 2, Color4B::BLUE));  // still inside the outer clip only
        r.addPopScissor(0);
        addQuad(quadAt(0, 30, 32, 2, Color4B::GREEN));  // no clip any more
    });
    EXPECT_EQ(pixelAt(nested, 12, 32 - 1 - 12), Color4B::RED);  // inside both
    EXPECT_EQ(pixelAt(nested, 23, 32 - 1 - 23), Color4B::RED);
    EXPECT_EQ(pixelAt(nested, 11, 32 - 1 - 12), Color4B::TRANSPARENT);  // only inside the outer
    EXPECT_EQ(pixelAt(nested, 24, 32 - 1 - 24), Color4B::TRANSPARENT);  // only inside the inner
    EXPECT_EQ(pixelAt(nested, 0, 0), Color4B::GREEN);
    EXPECT_EQ(pixelAt(nested, 4, 32 - 1 - 4), Color4B::BLUE);
    EXPECT_EQ(pixelAt(nested, 3, 32 - 1 - 4), Color4B::TRANSPARENT);
    // The outer clip ends at 4 + 20 = 24, exclusive, so x 24 is the first column outside it and
    // the blue strip stops at 23.
    EXPECT_EQ(pixelAt(nested, 24, 32 - 1 - 4), Color4B::TRANSPARENT);
    EXPECT_TRUE(matchesGolden(nested, "scissor_nested"));

    Image disjoint = renderScene(32, 32, [&](Renderer& r) {
        r.addPushScissor(0, Rect(0, 0, 10, 10));
        r.addPushScissor(0, Rect(20, 20, 10, 10));
        fill();
        r.addCustom(0, [](Renderer& rr) {
            // Clips without overlap must leave clipping switched on with an empty box. If an empty
            // box were taken for "no clip", the red fill would cover the whole target.
            EXPECT_TRUE(rr.isScissorEnabled());
            EXPECT_TRUE(rr.getScissorBox().isEmpty());
        });
        r.addPopScissor(0);
        r.addPopScissor(0);
    });
    // The target is cleared to transparent, so a non-zero byte means that something was drawn.
    for (size_t i = 0; i < disjoint.getDataLen(); ++i) {
        ASSERT_EQ(disjoint.getData()[i], 0) << "byte " << i;
    }
}

TEST_F(RendererTest, ScissorFollowsViewScaleAndViewportOrigin) {
    Renderer& r = renderer();
    // Saved here and put back at the end because the renderer is shared with the other tests.
    const PixelBox viewport = r.getViewport();
    const Vec2 scale = r.getViewScale();
    r.setViewport({10, 20, 200, 100});
    r.setViewScale(2.0f, 0.5f);
    // Position is origin plus scaled offset: x = 10 + 1 x 2 = 12 and y = 20 + 2 x 0.5 = 21. The
    // size is only scaled: 3 x 2 = 6 and 4 x 0.5 = 2.
    EXPECT_EQ(r.pointsToPixels(Rect(1, 2, 3, 4)), (PixelBox{12, 21, 6, 2}));
    // The same area described from its opposite corner: x runs from 4 back to 1, and y from 6 back
    // to 2.
    EXPECT_EQ(r.pointsToPixels(Rect(4, 6, -3, -4)), (PixelBox{12, 21, 6, 2}));  // negative sizes normalised
    r.setViewport(viewport);
    r.setViewScale(scale.x, scale.y);
}

TEST_F(RendererTest, RenderTargetRoundTripKeepsPixelsAndRowOrder) {
    Image source = solidImage(6, 4, Color4B(10, 200, 30, 255));
    // One differing corner pixel makes orientation visible; in a plain image a flipped or mirrored
    // copy would compare as equal.
    source.getData()[0] = 250;  // top-left pixel red-ish
    Texture2D::Options options;
    options.filter = Texture2D::Filter::Nearest;
    Texture2D* texture = Texture2D::createWithImage(source, options);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getPixelsWide(), 6);
    EXPECT_EQ(texture->getPixelsHigh(), 4);
    // With blending off the texels replace the target's contents, so the bytes can be compared
    // exactly.
    Image back = renderScene(6, 4, [&](Renderer&) { addQuad(quadAt(0, 0, 6, 4), texture, BlendFunc::DISABLE); });
    ASSERT_EQ(back.getDataLen(), source.getDataLen());
    EXPECT_EQ(0, std::memcmp(back.getData(), source.getData(), source.getDataLen()));

    // A target's own texture drawn into another target: GL row order, so it shows upside down unless flipped.
    RefPtr<RenderTarget> first = RenderTarget::create(6, 4);
    first->begin(renderer());
    addQuad(quadAt(0, 0, 6, 4), texture, BlendFunc::DISABLE);
    first->end(renderer());
    // Drawn as a frame of its own, so the first target holds its picture before the next scene
    // samples it.
    renderer().render();
    Image copied = renderScene(6, 4, [&](Renderer&) {
        // The texture rectangle starts at v = 1 with height -1, which reads the rows in reverse
        // and undoes the upside-down order.
        addQuad(Quad::make(Rect(0, 0, 6, 4), Rect(0, 1, 1, -1), Color4B::WHITE), first->getTexture(),
                BlendFunc::DISABLE);
    });
    EXPECT_EQ(0, std::memcmp(copied.getData(), source.getData(), source.getDataLen()));
}

TEST_F(RendererTest, RenderTargetsNestAndRestoreTheOuterState) {
    RefPtr<RenderTarget> inner = RenderTarget::create(4, 4);
    Image outer = renderScene(8, 8, [&](Renderer& r) {
        // Set on the outer target before the inner one begins. It has to be in force again after
        // inner->end(), which is why the full-width red quad below leaves column 6 transparent.
        r.addPushScissor(0, Rect(0, 0, 4, 8));
        RenderTarget::BeginOptions options;
        options.clearColor = Color4F::GREEN;
        inner->begin(r, options);
        addQuad(quadAt(0, 0, 2, 4, Color4B::BLUE));  // not clipped by the outer scissor
        inner->end(r);
        addQuad(quadAt(0, 0, 8, 8, Color4B::RED));  // back in the outer target, clipped
        r.addPopScissor(0);
    });
    EXPECT_EQ(pixelAt(outer, 1, 1), Color4B::RED);
    EXPECT_EQ(pixelAt(outer, 6, 1), Color4B::TRANSPARENT);
    Image innerPixels;
    // The inner target was filled while the outer scene was being rendered, so its pixels are
    // ready without another render().
    ASSERT_TRUE(inner->readPixels(innerPixels));
    EXPECT_EQ(pixelAt(innerPixels, 0, 0), Color4B::BLUE);
    EXPECT_EQ(pixelAt(innerPixels, 3, 3), Color4B::GREEN);
}

TEST_F(RendererTest, CustomProgramUniformsComeFromEachQuadsOwnState) {
    GLProgram* program = GLProgram::createWithFragment(R"(
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
uniform vec4 u_tint;
uniform float u_gain;
void main() {
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord) * u_tint * u_gain;
}
)");
    ASSERT_TRUE(program);
    EXPECT_TRUE(program->hasUniform("u_tint"));
    EXPECT_FALSE(program->hasUniform("u_missing"));
    // Two states of one program carry different uniform values. Both quads are queued before
    // anything is drawn, so the values must be applied per quad when drawing, not when they are
    // set.
    RefPtr<ProgramState> left = ProgramState::create(program), right = ProgramState::create(program);
    left->setUniform("u_tint", 1.0f, 0.0f, 0.0f, 1.0f);
    left->setUniform("u_gain", 1.0f);
    right->setUniform("u_tint", 0.0f, 1.0f, 1.0f, 1.0f);
    right->setUniform("u_gain", 0.5f);
    Image image = renderScene(16, 8, [&](Renderer&) {
        addQuad(quadAt(0, 0, 8, 8), nullptr, BlendFunc::DISABLE, 0, left);
        addQuad(quadAt(8, 0, 8, 8), nullptr, BlendFunc::DISABLE, 0, right);
    });
    // Program and blend are the same, but the separate states keep the quads from sharing a call,
    // since a draw call has one set of uniform values.
    EXPECT_EQ(renderer().getStats().drawCalls, 2);
    // The left quad is white x (1, 0, 0, 1) x 1, pure red. This also shows that a quad without a
    // texture samples as white. On the right, (0, 1, 1, 1) x 0.5 gives about 128 in green and
    // blue.
    EXPECT_EQ(pixelAt(image, 2, 2), Color4B(255, 0, 0, 255));
    const Color4B r = pixelAt(image, 12, 2);
    EXPECT_EQ(r.r, 0);
    EXPECT_NEAR(r.g, 128, 1);
    EXPECT_NEAR(r.b, 128, 1);
    EXPECT_TRUE(matchesGolden(image, "custom_program"));

    // A broken fragment fails with null (its compile log is in the log).
    rendertest::LogLines logs;
    EXPECT_EQ(GLProgram::createWithFragment("void main() { this is not glsl; }"), nullptr);
    EXPECT_TRUE(logs.capture.contains("failed to compile"));
}

TEST_F(RendererTest, GrayProgramKeepsAlpha) {
    GLProgram* gray = ProgramCache::getInstance()->getProgram(ProgramCache::kGray);
    ASSERT_TRUE(gray);
    EXPECT_EQ(gray, ProgramCache::getInstance()->getProgram("gray"));
    Image image = renderScene(4, 4, [&](Renderer&) {
        addQuad(quadAt(0, 0, 4, 4, Color4B(128, 0, 0, 128)), nullptr, BlendFunc::ALPHA_PREMULTIPLIED, 0, nullptr, gray);
    });
    // The target starts transparent, so blending adds nothing and the pixel is the shader's own
    // output: the same weighted sum in red, green and blue, with alpha passed through.
    const Color4B p = pixelAt(image, 1, 1);
    EXPECT_NEAR(p.r, 38, 1);  // 0.299 x 128
    EXPECT_EQ(p.r, p.g);
    EXPECT_EQ(p.g, p.b);
    EXPECT_NEAR(p.a, 128, 1);
}

TEST_F(RendererTest, BlendEquationSubtractAppliesBetweenItsCommandsAndIsRestored) {
    const Color4B quarter(64, 64, 64, 255);
    Image image = renderScene(
        24, 8,
        [&](Renderer& r) {
            addQuad(quadAt(0, 0, 8, 8, quarter), nullptr, BlendFunc::ADDITIVE);
            // Equation changes are queued like quads. All commands here have z 0, so they stay in
            // submission order and affect just the quad between them.
            r.addBlendEquation(0, BlendEquation::ReverseSubtract);  // destination - source
            addQuad(quadAt(8, 0, 8, 8, quarter), nullptr, BlendFunc::ADDITIVE);
            r.addBlendEquation(0, BlendEquation::Add);
            addQuad(quadAt(16, 0, 8, 8, quarter), nullptr, BlendFunc::ADDITIVE);
        },
        Color4F(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_NEAR(pixelAt(image, 2, 2).r, 128 + 64, 1);
    // The middle quad has the grey reduced by the source, 128 - 64 = 64, while its neighbours get
    // 128 + 64 = 192.
    EXPECT_NEAR(pixelAt(image, 10, 2).r, 128 - 64, 1);
    EXPECT_NEAR(pixelAt(image, 18, 2).r, 128 + 64, 1);
    EXPECT_TRUE(matchesGolden(image, "blend_equation"));

    // Left set at the end of a frame, the equation is back to Add for the next one.
    renderScene(4, 4, [&](Renderer& r) { r.addBlendEquation(0, BlendEquation::Subtract); });
    EXPECT_EQ(renderer().getBlendEquation(), BlendEquation::Add);
    Image next = renderScene(
        4, 4, [&](Renderer&) { addQuad(quadAt(0, 0, 4, 4, quarter), nullptr, BlendFunc::ADDITIVE); },
        Color4F(0.5f, 0.5f, 0.5f, 1.0f));
    // Confirms the reset in the pixels too: had Subtract stayed active, source minus destination,
    // 64 - 128, would clamp to 0 instead of giving 192.
    EXPECT_NEAR(pixelAt(next, 1, 1).r, 128 + 64, 1);
}

TEST_F(RendererTest, UnbalancedClipsAndGroupsAreReportedAndUnwound) {
    rendertest::LogLines logs;
    // The push has no matching pop, so the renderer has to report it and drop the clip itself, or
    // the next frame on this shared renderer would be clipped to one pixel.
    renderScene(4, 4, [&](Renderer& r) { r.addPushScissor(0, Rect(0, 0, 1, 1)); });
    EXPECT_TRUE(logs.capture.contains("scissor clip(s) left open"));
    EXPECT_FALSE(renderer().isScissorEnabled());
    renderer().popGroup();  // nothing open
    // One error comes from the clip left open and one from closing a group that was never opened;
    // neither may stop the renderer.
    EXPECT_GE(logs.capture.errorCount(), 2u);
}

}  // namespace

namespace {

using namespace engine;

TEST(RenderTypesTest, VertexColourAndBlendFollowTheTexturesAlphaKind) {
    // With premultiplied alpha each channel is scaled by opacity / 255: 255 becomes 128, and 128 x
    // 128 / 255 rounds to 64. Straight alpha leaves the colour as given and changes only the
    // alpha.
    EXPECT_EQ(makeVertexColor(Color3B(255, 128, 0), 128, true), Color4B(128, 64, 0, 128));
    EXPECT_EQ(makeVertexColor(Color3B(255, 128, 0), 128, false), Color4B(255, 128, 0, 128));
    // At zero opacity the premultiplied colour must vanish too, because that blend rule adds the
    // source colour whatever its alpha is.
    EXPECT_EQ(makeVertexColor(Color3B(255, 128, 0), 0, true), Color4B(0, 0, 0, 0));
    EXPECT_EQ(defaultBlendFunc(true), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_EQ(defaultBlendFunc(false), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    // The overlap runs from the larger start, 5, to the smaller end, 10, on both axes, so its size
    // is 5 x 5.
    EXPECT_EQ((PixelBox{0, 0, 10, 10}.intersection({5, 5, 10, 10})), (PixelBox{5, 5, 5, 5}));
    EXPECT_TRUE((PixelBox{0, 0, 10, 10}.intersection({20, 0, 5, 5})).isEmpty());
    EXPECT_TRUE((PixelBox{0, 0, 10, 10}.intersection({10, 0, 5, 5})).isEmpty());  // touching edges share nothing
}

}  // namespace
