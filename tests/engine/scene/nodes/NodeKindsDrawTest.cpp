/*
 * Draws labels, nine-slice sprites, colour layers, progress bars, particles and tiled maps into
 * small images, then checks single pixels, opaque-pixel counts, golden pictures or the renderer's
 * statistics. Image rows count from the top while node positions count upwards, so a node at the
 * bottom shows in the last rows. Statistics are read straight after the draw they describe. Tests
 * that need a font or map file write it to a temporary directory and empty the shared texture
 * cache when they finish.
 */
#include <cctype>

#include "NodesTestSupport.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TMXTiledMap.h"
#include "support/TestSupport.h"

namespace {

using namespace engine;
using nodestest::countOpaque;
using nodestest::matchesGolden;
using nodestest::NodeDrawTest;
using nodestest::pixel;

class NodeKindsDrawTest : public NodeDrawTest {
protected:
    void SetUp() override {
        // The base fixture is set up first; the resource root lives in the FileUtils singleton, so
        // it is set again for each test.
        NodeDrawTest::SetUp();
        FileUtils::getInstance()->setResourceRoot(testsupport::resourcesDir());
    }
};

// One label is changed step by step, so each check depends on the settings made before it.
TEST_F(NodeKindsDrawTest, LabelTextOutlineShadowAndLineBreaks) {
    Label* label = Label::createWithSystemFont("Hi\nAg", "Arial", 20);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getStringNumLines(), 2);
    const Size twoLines = label->getContentSize();
    // Two lines at size 20 must come out taller than 40, so a line takes more height than the font
    // size.
    EXPECT_GT(twoLines.height, 40.0f);
    label->setString("Ag Ag");
    EXPECT_EQ(label->getStringNumLines(), 1);
    label->setDimensions(30, 0);  // a fixed width wraps at the space
    EXPECT_EQ(label->getStringNumLines(), 2);
    // With a fixed width the content size reports that width, not the width of the wrapped text.
    EXPECT_EQ(label->getContentSize().width, 30.0f);

    // The box has the size of the image drawn below, and with the bottom-left anchor it fills it
    // exactly.
    label->setDimensions(80, 40);
    label->setAlignment(TextHAlignment::Center, TextVAlignment::Center);
    label->setTextColor(Color4B::YELLOW);
    label->enableOutline(Color4B(0, 0, 200, 255), 2);
    label->enableShadow(Color4B(0, 0, 0, 200), Vec2(2, -2));
    label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    Image image = draw(*label, 80, 40, Color4F(0.8f, 0.8f, 0.8f, 1.0f));
    EXPECT_TRUE(matchesGolden(image, "label_outline", 3));
    EXPECT_EQ(renderer().getStats().drawCalls, 3);  // shadow, outline, glyphs
    // Text colour reaches the screen: some pixels are (near) yellow, some (near) the outline blue.
    int yellow = 0, blue = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 80; ++x) {
            const Color4B p = pixel(image, x, y);
            // Thresholds are used because glyph edges are blended. The 0.8 grey background is
            // about 204 in each channel, so it counts neither as yellow (needs over 230) nor as
            // blue (needs red under 40). The outline's blue of 200 clears the 160 limit.
            yellow += p.r > 230 && p.g > 230 && p.b < 40 ? 1 : 0;
            blue += p.r < 40 && p.g < 40 && p.b > 160 ? 1 : 0;
        }
    }
    EXPECT_GT(yellow, 20);
    EXPECT_GT(blue, 20);

    // Disabling the effects leaves one pass; a missing font file gives null.
    label->disableEffect();
    // Drawn only for its statistics; the image is dropped.
    draw(*label, 80, 40);
    EXPECT_EQ(renderer().getStats().drawCalls, 1);
    testsupport::LogCapture log;
    EXPECT_EQ(Label::createWithTTF("x", "fonts/missing.ttf", 12), nullptr);
}

// A bitmap-font label: glyphs from the page, kerning, a centred second line, and the node colour as a tint.
TEST_F(NodeKindsDrawTest, BitmapFontLabel) {
    testsupport::TempDir dir;
    // Filling with 255 makes every pixel opaque, since the loop below writes only red, green and
    // blue. Columns 0 to 7 become the red cell for A, columns 8 to 15 the green cell for B.
    std::vector<uint8_t> px(16 * 8 * 4, 255);
    for (int i = 0; i < 16 * 8; ++i) {
        const bool left = i % 16 < 8;
        px[i * 4] = left ? 255 : 0, px[i * 4 + 1] = left ? 0 : 255, px[i * 4 + 2] = 0;
    }
    Image page;
    page.initWithRawData(16, 8, Image::PixelFormat::RGBA8888, std::move(px));
    ASSERT_TRUE(page.saveToFile(dir.file("page.png")));
    testsupport::writeFile(dir.file("f.fnt"),
                           "info face=\"T\" size=8\ncommon lineHeight=10 base=8 scaleW=16 scaleH=8 pages=1\n"
                           "page id=0 file=\"page.png\"\nchars count=2\n"
                           "char id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0\n"
                           "char id=66 x=8 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=9 page=0\n"
                           "kerning first=65 second=66 amount=-1\n");
    Label* label = Label::createWithBMFont(dir.file("f.fnt"), "AB\nA", TextHAlignment::Center);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getStringNumLines(), 2);
    EXPECT_EQ(label->getContentSize(), Size(16, 20));  // 8 + 9 - 1 wide, two lines of 10
    label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    label->setColor(Color3B(255, 255, 0));
    Image image = draw(*label, 16, 20);
    // Glyphs are 8 tall in lines of 10, so row 4 falls in the first line and row 14 in the second.
    // The lone A is 8 wide in a 16 wide label, so it starts at (16 - 8) / 2 = 4. The yellow tint
    // leaves both red and green glyphs unchanged.
    EXPECT_EQ(pixel(image, 2, 4), Color4B::RED);
    EXPECT_EQ(pixel(image, 12, 4), Color4B::GREEN);  // B starts at 7
    EXPECT_EQ(pixel(image, 3, 14).a, 0);             // the lone A is centred: 4..11
    EXPECT_EQ(pixel(image, 5, 14), Color4B::RED);
    label->setColor(Color3B(0, 255, 255));  // the tint reaches the glyphs
    // The tint multiplies each channel: red (255, 0, 0) times (0, 255, 255) gives black, with
    // alpha untouched.
    EXPECT_EQ(pixel(draw(*label, 16, 20), 2, 4), Color4B(0, 0, 0, 255));
    TextureCache::getInstance()->removeAllTextures();
}

// Corners keep their pixels, edges stretch one way, the centre both ways.
TEST_F(NodeKindsDrawTest, NineSliceStretch) {
    // 6x6: a 2-pixel red frame with a green centre, one blue corner pixel at the top-left.
    Texture2D* texture = makeTexture(6, 6, [](int x, int y) {
        if (x == 0 && y == 0) {
            return Color4B::BLUE;
        }
        return x < 2 || x >= 4 || y < 2 || y >= 4 ? Color4B::RED : Color4B::GREEN;
    });
    RefPtr<Scale9Sprite> nine = Scale9Sprite::create();
    // The second rectangle is the stretchable centre; what remains around it gives the insets, for
    // example 6 - 2 - 2 = 2 on the right.
    nine->initWithTexture(texture, Rect(0, 0, 6, 6), Rect(2, 2, 2, 2));
    EXPECT_EQ(nine->getOriginalSize(), Size(6, 6));
    EXPECT_EQ(nine->getInsetLeft(), 2.0f);
    EXPECT_EQ(nine->getInsetBottom(), 2.0f);
    nine->setContentSize(Size(40, 20));
    nine->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    EXPECT_EQ(nine->getQuadCount(), 9u);
    Image image = draw(*nine, 40, 20);
    EXPECT_EQ(pixel(image, 0, 0), Color4B::BLUE);  // the corner pixel stays one pixel
    EXPECT_EQ(pixel(image, 1, 0), Color4B::RED);
    EXPECT_EQ(pixel(image, 1, 1), Color4B::RED);  // border 2 pixels thick everywhere
    // At 40x20 the centre grows to 36x16, so green covers columns 2 to 37 and rows 2 to 17. Column
    // 38 and row 18 are the first of the far border.
    EXPECT_EQ(pixel(image, 2, 2), Color4B::GREEN);
    EXPECT_EQ(pixel(image, 37, 17), Color4B::GREEN);
    EXPECT_EQ(pixel(image, 38, 17), Color4B::RED);
    EXPECT_EQ(pixel(image, 20, 18), Color4B::RED);
    EXPECT_EQ(renderer().getStats().drawCalls, 1);
    EXPECT_TRUE(matchesGolden(image, "nine_slice_stretch"));

    // Smaller than the corners: they shrink; without slicing the picture stretches whole.
    nine->setContentSize(Size(2, 2));
    // Two corners need 4 pixels across but only 2 are available; the sprite must still cover
    // exactly its 2x2 area.
    EXPECT_EQ(countOpaque(draw(*nine, 4, 4)), 4);
    nine->setContentSize(Size(12, 12));
    nine->setScale9Enabled(false);
    EXPECT_EQ(nine->getQuadCount(), 1u);
    // Stretched whole, 6 pixels become 12, so each source pixel covers 2x2: image pixel (6, 6)
    // comes from source pixel (3, 3), which is green.
    Image whole = draw(*nine, 12, 12);
    EXPECT_EQ(pixel(whole, 1, 1), Color4B::BLUE);  // the 1-pixel corner is now 2x2
    EXPECT_EQ(pixel(whole, 6, 6), Color4B::GREEN);
}

TEST_F(NodeKindsDrawTest, ColourAndGradientLayers) {
    RefPtr<Node> root = Node::create();
    LayerColor* solid = LayerColor::create(Color4B(255, 0, 0, 128), 8, 8);
    LayerGradient* gradient = LayerGradient::create(Color4B(0, 255, 0, 255), Color4B(0, 0, 255, 255));
    gradient->setContentSize(Size(8, 32));
    gradient->setPosition(8, 0);
    root->addChild(solid);
    root->addChild(gradient);
    Image image = draw(*root, 16, 32, Color4F::BLACK);
    // The solid layer is 8 high at the bottom of a 32 high image, so it occupies rows 24 to 31.
    // Alpha 128 over black leaves red at about 128.
    const Color4B half = pixel(image, 4, 28);
    EXPECT_NEAR(half.r, 128, 2);
    EXPECT_EQ(half.g, 0);
    // Top to bottom by default: green at the top, blue at the bottom.
    EXPECT_GT(pixel(image, 12, 0).g, 240);
    EXPECT_GT(pixel(image, 12, 31).b, 240);
    EXPECT_NEAR(pixel(image, 12, 16).g, 128, 8);
}

TEST_F(NodeKindsDrawTest, ProgressBarGrowsFromTheLeft) {
    Sprite* bar = Sprite::createWithTexture(makeTexture(2, 2, [](int, int) { return Color4B::WHITE; }));
    bar->setContentSize(Size(20, 4));
    RefPtr<ProgressTimer> timer = ProgressTimer::create(bar);
    timer->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    for (float pct : {0.0f, 25.0f, 50.0f, 100.0f, 150.0f}) {
        timer->setPercentage(pct);
        Image image = draw(*timer, 20, 4);
        // The expected width is capped like the percentage: 25 lights 5 of 20 columns, or 20
        // pixels over 4 rows, and 150 lights no more than 100 does.
        const int lit = static_cast<int>(20 * std::min(pct, 100.0f) / 100.0f);
        EXPECT_EQ(countOpaque(image), lit * 4) << pct;
        if (lit > 0) {
            // The pixel count alone would also pass for a bar growing from the right; a lit first
            // column fixes the side.
            EXPECT_EQ(pixel(image, 0, 2).a, 255) << pct;
        }
    }
    // The last value set was 150, so the timer stores the clamped value.
    EXPECT_EQ(timer->getPercentage(), 100.0f);
}

// At 10 particles a second one is due every 0.1 s. Six steps of 0.05 s reach 0.3 s, and with a
// life of 0.35 s none has died yet.
TEST_F(NodeKindsDrawTest, ParticlesEmitMoveAndDie) {
    RefPtr<ParticleSystemQuad> system = ParticleSystemQuad::createWithTotalParticles(5);
    system->setEmissionRate(10);
    system->setLife(0.35f);
    system->setSpeed(10);
    system->setAngle(0);
    system->setStartSize(2);
    system->setEndSize(2);
    system->setDuration(1.0f);
    for (int i = 0; i < 6; ++i) {
        system->update(0.05f);
    }
    EXPECT_EQ(system->getParticleCount(), 3u);  // emitted at 0.1, 0.2, 0.3 s
    system->setPosition(4, 4);
    Image image = draw(*system, 16, 8);
    // Each live particle is one quad, and all of them go out in a single draw call.
    EXPECT_EQ(renderer().getStats().quads, 3);
    EXPECT_EQ(renderer().getStats().drawCalls, 1);
    EXPECT_GT(countOpaque(image, 0), 0);
    // Another 2 s takes the clock to 2.3 s, well past the 1 s of emission plus the 0.35 s life of
    // the last particle.
    for (int i = 0; i < 40; ++i) {
        system->update(0.05f);
    }
    EXPECT_FALSE(system->isActive());
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_EQ(ParticleSystemQuad::createWithTotalParticles(0), nullptr);
}

TEST_F(NodeKindsDrawTest, TiledMapDrawsItsTiles) {
    testsupport::TempDir dir;
    // Two 2x2 tiles side by side: red, green.
    Image tiles;
    std::vector<uint8_t> px(4 * 2 * 4);
    for (int i = 0; i < 8; ++i) {
        const bool red = i % 4 < 2;
        px[i * 4] = red ? 255 : 0, px[i * 4 + 1] = red ? 0 : 255, px[i * 4 + 2] = 0, px[i * 4 + 3] = 255;
    }
    tiles.initWithRawData(4, 2, Image::PixelFormat::RGBA8888, std::move(px));
    ASSERT_TRUE(tiles.saveToFile(dir.file("tiles.png")));
    // Tile numbers start at firstgid 1, so 1 is the red tile and 2 the green one. The data "2,1"
    // reverses their order in the image, which shows that tiles are picked by number. The image
    // source is a bare file name, found beside the map.
    testsupport::writeFile(dir.file("m.tmx"),
                           "<map orientation=\"orthogonal\" width=\"2\" height=\"1\" tilewidth=\"2\" "
                           "tileheight=\"2\"><tileset firstgid=\"1\"><image source=\"tiles.png\"/></tileset>"
                           "<layer name=\"l\"><data encoding=\"csv\">2,1</data></layer></map>");
    RefPtr<TMXTiledMap> map = TMXTiledMap::create(dir.file("m.tmx"));
    ASSERT_TRUE(map);
    Image image = draw(*map, 4, 2);
    EXPECT_EQ(pixel(image, 0, 0), Color4B::GREEN);
    EXPECT_EQ(pixel(image, 3, 1), Color4B::RED);
    TextureCache::getInstance()->removeAllTextures();
}

// Every number of a good map swapped for an extreme one, and every truncation: each map is refused or drawn, never
// read past or computed with out of range values (this runs under the sanitizers in CI).
TEST_F(NodeKindsDrawTest, TiledMapsWithDamagedNumbersAreRefusedOrDrawn) {
    testsupport::TempDir dir;
    Image tiles;
    tiles.initWithRawData(4, 2, Image::PixelFormat::RGBA8888, std::vector<uint8_t>(4 * 2 * 4, 255));
    ASSERT_TRUE(tiles.saveToFile(dir.file("tiles.png")));
    const std::string good =
        "<map orientation=\"orthogonal\" width=\"2\" height=\"1\" tilewidth=\"2\" tileheight=\"2\">"
        "<tileset firstgid=\"1\" tilewidth=\"2\" tileheight=\"2\" spacing=\"0\" margin=\"0\">"
        "<image source=\"tiles.png\"/></tileset><layer name=\"l\"><data encoding=\"csv\">2,1</data></layer></map>";
    std::vector<std::string> variants;
    // Starts with the empty text and stops one character short of the full map.
    for (size_t n = 0; n < good.size(); ++n) {
        variants.push_back(good.substr(0, n));
    }
    for (size_t i = 0; i < good.size(); ++i) {
        // Each number in the map has a single digit, so replacing one character swaps a whole
        // number. The cast is needed because isdigit is undefined for negative char values.
        if (std::isdigit(static_cast<unsigned char>(good[i])) == 0) {
            continue;
        }
        // The values cover negatives, both ends of the 32-bit ranges, fractions near zero, floats
        // too large for an integer, and not-a-number.
        for (const char* value : {"-1", "2000000000", "4294967295", "1e-30", "1e30", "nan", "-2147483648"}) {
            variants.push_back(good.substr(0, i) + value + good.substr(i + 1));
        }
    }
    testsupport::LogCapture log;
    int drawn = 0;
    for (const std::string& text : variants) {
        RefPtr<TMXTiledMap> map = TMXTiledMap::createWithXML(text, dir.path() + "/");
        // An accepted map whose damage lies elsewhere, such as in the spacing, still has 2 x 1 = 2
        // tiles and is drawn. A NaN product fails the comparison and is skipped.
        if (map && map->getMapSize().width * map->getMapSize().height <= 16.0f) {  // keeps the frame small
            draw(*map, 8, 8);
            ++drawn;
        }
    }
    // If each variant were refused, the loop would pass without testing any drawing.
    EXPECT_GT(drawn, 0);
    TextureCache::getInstance()->removeAllTextures();
}

}  // namespace
