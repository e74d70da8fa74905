/*
 * Checks the text code from bytes to pixels: UTF-8 decoding, line layout, glyph packing, bitmap
 * font parsing and drawing. Layout tests pass a font and options to layoutText and compare the
 * returned glyph positions and line widths with sums worked out from font metrics. Drawing tests
 * hand that layout to a TextMesh, submit it to a renderer and inspect the resulting image. The
 * resource root has to be set before a font is requested, which both fixtures do in SetUp. The
 * font description kFnt is shared by the parsing, truncation and drawing tests, so a change to it
 * affects all three.
 */
#include <algorithm>
#include <cmath>

#include "RenderTestSupport.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "engine/render/text/BitmapFont.h"
#include "engine/render/text/FontCache.h"
#include "engine/render/text/GlyphAtlas.h"
#include "engine/render/text/TextLayout.h"
#include "engine/render/text/TextMesh.h"
#include "engine/render/text/Utf8.h"

namespace {

using namespace engine;
using rendertest::GLTest;
using rendertest::matchesGolden;
using rendertest::pixelAt;

void useProjectResources() {
    FileUtils::getInstance()->setResourceRoot(testsupport::resourcesDir());
}

TEST(Utf8Test, DecodesAndReplacesDamagedSequences) {
    struct Case {
        std::string in;
        std::u32string out;
    };
    // A truncated, overlong or surrogate sequence collapses into one U+FFFD, while the five bytes
    // starting with F8 give one each. "\xE2" and "A" are separate literals because a hex escape
    // would otherwise take the A as another digit. The last row passes its length, since building
    // from the bare literal would stop at the NUL.
    const Case cases[] = {
        {"Ab", U"Ab"},
        {"\xC3\xA9", U"\u00E9"},
        {"\xE2\x82\xAC", U"\u20AC"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\xE2\x82", U"\uFFFD"},  // truncated at the end
        {"\xE2"
         "A",
         U"\uFFFD"
         "A"},                        // the next character survives
        {"\x80x", U"\uFFFDx"},        // stray continuation byte
        {"\xC0\xAF", U"\uFFFD"},      // overlong
        {"\xED\xA0\x80", U"\uFFFD"},  // surrogate
        {"\xF8\x88\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
    };
    for (const Case& c : cases) {
        // The message gives only the byte count, as the damaged inputs would not print readably.
        EXPECT_EQ(utf8ToUtf32(c.in), c.out) << "input of " << c.in.size() << " bytes";
    }
}

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        useProjectResources();
        font_ = FontCache::getInstance()->getSystemFont("Arial", 20);
        // A fatal failure in SetUp keeps the test body from running, so the tests can dereference
        // font_ without a check.
        ASSERT_NE(font_, nullptr) << "bundled font missing under " << testsupport::resourcesDir();
    }
    // Borrowed from FontCache and not released here; the fallback test also compares other lookups
    // with this pointer.
    FontFreeType* font_ = nullptr;
};

// Layout needs no GL context: this suite never creates one.
TEST_F(TextLayoutTest, MeasuresLinesAndExplicitBreaks) {
    const TextLayoutResult one = layoutText(*font_, "Hello", {});
    EXPECT_EQ(one.lineCount, 1);
    EXPECT_GT(one.contentSize.width, 30.0f);
    EXPECT_FLOAT_EQ(one.contentSize.height, font_->getLineHeight());
    EXPECT_EQ(one.glyphs.size(), 5u);

    // Both spellings count as a single break and leave no glyph behind. "Hello" fills indices 0 to
    // 4, so glyphs[5] is the first letter of the second line; baselines shrink downwards, which
    // makes the difference positive.
    for (const char* text : {"Hello\nHello", "Hello\r\nHello"}) {
        const TextLayoutResult two = layoutText(*font_, text, {});
        EXPECT_EQ(two.lineCount, 2) << text;
        EXPECT_FLOAT_EQ(two.contentSize.width, one.contentSize.width) << text;
        EXPECT_FLOAT_EQ(two.contentSize.height, 2 * font_->getLineHeight()) << text;
        EXPECT_FLOAT_EQ(two.glyphs[0].baseline - two.glyphs[5].baseline, font_->getLineHeight()) << text;
    }
    EXPECT_EQ(layoutText(*font_, "", {}).glyphs.size(), 0u);
    // Two breaks delimit three lines, and lines without glyphs still add their height.
    EXPECT_FLOAT_EQ(layoutText(*font_, "\n\n", {}).contentSize.height, 3 * font_->getLineHeight());
}

TEST_F(TextLayoutTest, AlignsWithinFixedDimensions) {
    const float w = layoutText(*font_, "Hi", {}).contentSize.width;
    const float lh = font_->getLineHeight(), asc = font_->getAscender();
    struct Case {
        TextHAlignment h;
        TextVAlignment v;
        float x;
        float baseline;
    };
    // Baselines are measured upwards from the bottom of the box, and each equals the top of the
    // text block minus the ascender. With a line height of 24, the centred block would have its
    // top at (100 + 24) / 2 = 62, and the bottom-aligned one at 24.
    const Case cases[] = {
        {TextHAlignment::Left, TextVAlignment::Top, 0.0f, 100.0f - asc},
        {TextHAlignment::Center, TextVAlignment::Center, (200.0f - w) / 2, (100.0f + lh) / 2 - asc},
        {TextHAlignment::Right, TextVAlignment::Bottom, 200.0f - w, lh - asc},
    };
    for (const Case& c : cases) {
        TextLayoutOptions options;
        options.dimensions = Size(200, 100);
        options.hAlign = c.h;
        options.vAlign = c.v;
        const TextLayoutResult r = layoutText(*font_, "Hi", options);
        // With both dimensions fixed, the content size is the box itself, not the extent of the
        // text.
        EXPECT_EQ(r.contentSize, Size(200, 100));
        ASSERT_FALSE(r.glyphs.empty());
        EXPECT_NEAR(r.glyphs[0].x, c.x, 0.01f) << static_cast<int>(c.h);
        EXPECT_NEAR(r.glyphs[0].baseline, c.baseline, 0.01f) << static_cast<int>(c.v);
    }
}

TEST_F(TextLayoutTest, WrapsAtSpacesAndBreaksOverlongWords) {
    const float twoWords = layoutText(*font_, "aaa bbb", {}).contentSize.width;
    TextLayoutOptions options;
    // The extra pixel keeps rounding from pushing "bbb" to the next line. A height of 0 leaves the
    // height open, so it follows the number of lines.
    options.dimensions = Size(twoWords + 1.0f, 0);
    const TextLayoutResult r = layoutText(*font_, "aaa bbb ccc", options);
    EXPECT_EQ(r.lineCount, 2);
    EXPECT_NEAR(r.lineWidths[0], twoWords, 0.01f);
    // The last three glyphs are "ccc", so first and third lie two advances apart; one advance is
    // the x of the second glyph in "cc".
    EXPECT_FLOAT_EQ(r.glyphs.back().x - r.glyphs[r.glyphs.size() - 3].x, layoutText(*font_, "cc", {}).glyphs[1].x * 2);
    EXPECT_FLOAT_EQ(r.glyphs[r.glyphs.size() - 3].x, 0.0f);  // the space at the break is gone
    EXPECT_FLOAT_EQ(r.contentSize.height, 2 * font_->getLineHeight());

    // The text has no space to break at, so the word itself has to be split to stay within 30.
    options.dimensions = Size(30, 0);
    const TextLayoutResult narrow = layoutText(*font_, "wwwwwwwwwwww", options);
    EXPECT_GT(narrow.lineCount, 2);
    for (float width : narrow.lineWidths) {
        EXPECT_LE(width, 30.0f);
    }
    EXPECT_EQ(narrow.glyphs.size(), 12u);  // nothing lost

    // A box narrower than one character still places every character, one per line.
    options.dimensions = Size(1, 0);
    EXPECT_EQ(layoutText(*font_, "abc", options).lineCount, 3);
}

TEST_F(TextLayoutTest, SystemFontsFallBackToTheBundledFont) {
    FontCache* cache = FontCache::getInstance();
    // getSystemFont replaces a name it cannot resolve with the bundled font and returns the same
    // cached object for the same size. An outline width makes it a separate font, and
    // getTrueTypeFont below returns null instead of falling back.
    EXPECT_EQ(cache->getSystemFont("Helvetica", 20), font_);
    EXPECT_EQ(cache->getSystemFont("missing.ttf", 20), font_);
    EXPECT_EQ(cache->getTrueTypeFont(FontCache::kBundledFont, 20), font_);
    EXPECT_NE(cache->getTrueTypeFont(FontCache::kBundledFont, 20, 2), font_);
    // Created before the failing loads so that their messages are captured for the check at the
    // end.
    rendertest::LogLines logs;
    EXPECT_EQ(cache->getTrueTypeFont("missing.ttf", 20), nullptr);
    EXPECT_EQ(FontFreeType::create(FontCache::kBundledFont, 0), nullptr);
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("fake.ttf"), "not a font at all");
    EXPECT_EQ(cache->getTrueTypeFont(dir.file("fake.ttf"), 20), nullptr);
    EXPECT_TRUE(logs.capture.contains("not a font"));
}

TEST(GlyphAtlasTest, FillsShelvesThenOpensNewPages) {
    GlyphAtlas atlas(32);
    const std::vector<uint8_t> coverage(14 * 14, 200);
    std::vector<GlyphAtlas::Slot> slots(5);
    for (auto& slot : slots) {
        ASSERT_TRUE(atlas.add(coverage.data(), 14, 14, 14, slot));
    }
    // Two 14-pixel glyphs fit per shelf and two shelves per 32-pixel page (1-pixel gaps).
    EXPECT_EQ(slots[1].page, 0);
    // A gap, the first glyph and another gap: 1 + 14 + 1 = 16. The second shelf starts at the same
    // offset vertically, and the fifth glyph no longer fits on the page.
    EXPECT_EQ(slots[1].x, 16);
    EXPECT_EQ(slots[2].y, 16);
    EXPECT_EQ(slots[4].page, 1);
    EXPECT_EQ(atlas.getPageCount(), 2);
    GlyphAtlas::Slot big;
    // With a gap on both sides, 31 pixels would need 33 of the 32 available. The buffer holds 196
    // bytes and this glyph covers 124, so the call stays within it.
    EXPECT_FALSE(atlas.add(coverage.data(), 31, 4, 31, big));
    EXPECT_TRUE(atlas.add(nullptr, 0, 0, 0, big));  // empty glyphs (spaces) take no room
}

TEST_F(TextLayoutTest, LargeSizesKeepEveryGlyph) {
    FontFreeType* huge = FontCache::getInstance()->getSystemFont("", 400, 4);
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(layoutText(*huge, "W@", {}).glyphs.size(), 2u);
}

// Two 8 x 8 cells side by side fill the 16 x 8 page. The quoted file name contains a space, one
// line ends in CR LF, and the two advances differ so that a mix-up would show.
const char* kFnt =
    "info face=\"Test Font\" size=8 bold=0 italic=0\n"
    "common lineHeight=10 base=8 scaleW=16 scaleH=8 pages=1 packed=0\n"
    "page id=0 file=\"page one.png\"\n"
    "chars count=2\n"
    "char id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n"
    "char id=66 x=8 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=9 page=0 chnl=15\r\n"
    "kerning first=65 second=66 amount=-1\n";

TEST(BitmapFontTest, ParsesTheTextFormat) {
    std::string error;
    RefPtr<BitmapFont> font = BitmapFont::createWithText(kFnt, "", &error);
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->getFontSize(), 8.0f);
    EXPECT_EQ(font->getLineHeight(), 10.0f);
    EXPECT_EQ(font->getAscender(), 8.0f);
    EXPECT_EQ(font->getGlyphCount(), 2u);
    ASSERT_EQ(font->getPageFiles().size(), 1u);
    EXPECT_EQ(font->getPageFiles()[0], "page one.png");
    const GlyphInfo* b = font->getGlyph(U'B');
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->advance, 9.0f);
    // Texture coordinates are fractions of the page: x 8 / 16, y 0 / 8, width 8 / 16, height 8 /
    // 8.
    EXPECT_EQ(b->uv, Rect(0.5f, 0.0f, 0.5f, 1.0f));
    EXPECT_EQ(font->getKerning(U'A', U'B'), -1.0f);
    // Kerning belongs to the ordered pair, so the reverse order gets none.
    EXPECT_EQ(font->getKerning(U'B', U'A'), 0.0f);
    EXPECT_EQ(font->getGlyph(U'Z'), nullptr);  // no '?' in this font either
    const TextLayoutResult r = layoutText(*font, "AB", {});
    // The width is 8 for A, minus 1 for kerning, plus 9 for B; the height is the line height, not
    // the glyph height.
    EXPECT_EQ(r.contentSize, Size(16, 10));
}

// Words wider than the box break between characters, kerning counted, the space at a break dropped; a long word is
// broken in one pass.
TEST(BitmapFontTest, OverlongWordsBreakBetweenCharacters) {
    // This font has neither an info nor a page line and still serves for layout. Only A followed
    // by B is kerned; B followed by A advances the full 10.
    RefPtr<BitmapFont> font = BitmapFont::createWithText(
        "common lineHeight=10 base=8 scaleW=32 scaleH=32\n"
        "char id=65 x=0 y=0 width=8 height=8 xadvance=10\nchar id=66 x=8 y=0 width=8 height=8 xadvance=10\n"
        "char id=32 x=16 y=0 width=0 height=0 xadvance=10\nkerning first=65 second=66 amount=-5\n",
        "", nullptr);
    ASSERT_TRUE(font);
    struct Case {
        std::string text;
        float width;
        std::vector<float> lineWidths;
    };
    // Parentheses matter: this makes 1333 elements of 30, where braces would make a list of two
    // numbers.
    std::vector<float> longWord(1333, 30);  // 4000 = 3 x 1333 + 1
    longWord.push_back(10);
    // The second line of the first row, BAB, is 10 + 10 + 5 = 25. A fourth character on either
    // line would go past the box.
    const Case cases[] = {
        {"ABABAB", 25, {25, 25}},           // ABA = 10 + 5 + 10, then BAB
        {"AAAAA", 25, {20, 20, 10}},        // no kerning between A and A
        {"AAA AAA", 25, {20, 10, 20, 10}},  // the space at the break goes
        {"A", 5, {10}},                     // one character wider than the box still shows
        {std::string(4000, 'A'), 30, longWord},
    };
    for (const Case& c : cases) {
        TextLayoutOptions options;
        options.dimensions = Size(c.width, 0);
        const TextLayoutResult r = layoutText(*font, c.text, options);
        // Exact comparison of floats works here because the advances and the kerning are whole
        // numbers.
        EXPECT_EQ(r.lineWidths, c.lineWidths) << c.text.substr(0, 12);
        EXPECT_EQ(r.glyphs.size(), static_cast<size_t>(std::count(c.text.begin(), c.text.end(), 'A') +
                                                       std::count(c.text.begin(), c.text.end(), 'B')))
            << c.text.substr(0, 12);
    }
}

TEST(BitmapFontTest, DamagedFilesAreRejectedOrSkippedLineByLine) {
    rendertest::LogLines logs;
    struct Case {
        const char* name;
        std::string text;
        bool usable;
        int skipped;
    };
    // Rows expected to be usable start with these two valid lines, so their skip count comes only
    // from what follows. A char at x=12 with width 8, for example, ends at 20 on a page 16 wide.
    const std::string common = "common lineHeight=10 base=8 scaleW=16 scaleH=8\n";
    const std::string charA = "char id=65 x=0 y=0 width=8 height=8 xadvance=8\n";
    const Case cases[] = {
        {"empty", "", false, 0},
        {"no common line", charA, false, 0},
        {"common without sizes", "common lineHeight=10\n" + charA, false, 2},
        {"no chars", common, false, 0},
        {"char outside the page", common + charA + "char id=66 x=12 y=0 width=8 height=8\n", true, 1},
        {"non-numeric and overflowing fields",
         common + charA + "char id=6x6 x=0 y=0 width=8 height=8\n" +
             "char id=67 x=99999999999999999999 y=0 width=8 height=8\n",
         true, 2},
        {"negative size", common + charA + "char id=68 x=0 y=0 width=-8 height=8\n", true, 1},
        {"unterminated quote and bad page", common + charA + "page id=0 file=\"open\npage id=999 file=x.png\n", true,
         1},
        {"binary junk", common + charA + std::string("\0\xff\xfe=== =\"\n", 10) + "kerning first=1\n", true, 1},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a message left by an earlier one cannot satisfy the check for a
        // reason.
        std::string error;
        RefPtr<BitmapFont> font = BitmapFont::createWithText(c.text, "", &error);
        EXPECT_EQ(static_cast<bool>(font), c.usable) << c.name << ": " << error;
        if (font) {
            // The count is read from the font, so rejected rows are judged by their error text
            // alone.
            EXPECT_EQ(font->getSkippedLines(), c.skipped) << c.name;
        } else {
            EXPECT_FALSE(error.empty()) << c.name;
        }
    }
    // Every prefix of a good file parses without crashing or reading past it.
    const std::string full = kFnt;
    for (size_t n = 0; n <= full.size(); ++n) {
        std::string prefix = full.substr(0, n);
        // Asks for the spare capacity to be dropped, so that a read past the text is more likely
        // to leave the buffer, where a memory checker can notice it.
        prefix.shrink_to_fit();
        RefPtr<BitmapFont> font = BitmapFont::createWithText(prefix, "", nullptr);
        if (font) {
            // A prefix that ends before any usable char line has to be refused, so a font that is
            // returned holds at least one glyph.
            EXPECT_GE(font->getGlyphCount(), 1u);
        }
    }
}

class TextDrawTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        useProjectResources();
    }
};

TEST_F(TextDrawTest, LabelWithOutlineAndShadowMatchesGolden) {
    FontFreeType* font = FontCache::getInstance()->getSystemFont("", 24);
    // The outline glyphs come from a second font of the same size with an outline width of 2; the
    // layout is measured with the plain font and serves both.
    FontFreeType* outline = FontCache::getInstance()->getSystemFont("", 24, 2);
    ASSERT_TRUE(font && outline);
    TextLayoutOptions options;
    options.dimensions = Size(72, 40);
    options.hAlign = TextHAlignment::Center;
    options.vAlign = TextVAlignment::Center;
    const TextLayoutResult layout = layoutText(*font, "Ag\xC3\xA9", options);
    TextStyle style;
    style.color = Color4B::WHITE;
    style.outlineColor = Color4B(200, 0, 0, 255);
    style.shadow = true;
    style.shadowColor = Color4B(0, 0, 0, 160);
    TextMesh mesh;
    mesh.build(*font, outline, layout, style);
    EXPECT_EQ(mesh.getQuadCount(), 9u);  // three glyphs, three passes
    EXPECT_EQ(mesh.getPartCount(), 3u);  // shadow and fill share the plain atlas but not their position in order
    Image image = renderScene(
        72, 40, [&](Renderer& r) { mesh.submit(r, 0, AffineTransform::IDENTITY); }, Color4F(0.2f, 0.3f, 0.6f, 1.0f));
    // One draw call per part: shadow, outline, fill. The outline lies between the two passes that
    // share an atlas, so they cannot be merged.
    EXPECT_EQ(renderer().getStats().drawCalls, 3);
    EXPECT_TRUE(matchesGolden(image, "label_outline_shadow", 3));

    // Plain text through a transform: scaled by 2 it covers about twice the width.
    TextMesh plain;
    const TextLayoutResult small = layoutText(*font, "I", {});
    plain.build(*font, nullptr, small, TextStyle{});
    Image scaled = renderScene(
        80, 80, [&](Renderer& r) { plain.submit(r, 0, AffineTransform::makeScale(2, 2).translated(10, 10)); });
    // The scene's background is transparent, so only text pixels count; if nothing were drawn, the
    // sum would stay 0.
    int lit = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 80; ++x) {
            lit += pixelAt(scaled, x, y).a > 128 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 40);
}

TEST_F(TextDrawTest, BitmapFontGlyphsComeFromTheirPage) {
    testsupport::TempDir dir;
    // The page is red in its left half and green in its right, matching the cells of A and B in
    // kFnt, so a pixel's colour tells which glyph it came from.
    std::vector<uint8_t> px(16 * 8 * 4);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = &px[(y * 16 + x) * 4];
            p[0] = x < 8 ? 255 : 0;
            p[1] = x < 8 ? 0 : 255;
            p[2] = 0;
            p[3] = 255;
        }
    }
    Image page;
    page.initWithRawData(16, 8, Image::PixelFormat::RGBA8888, std::move(px));
    // The name has to be the one kFnt gives for its page, and the picture has to lie next to the
    // .fnt file.
    ASSERT_TRUE(page.saveToFile(dir.file("page one.png")));
    testsupport::writeFile(dir.file("test.fnt"), kFnt);
    RefPtr<BitmapFont> font = BitmapFont::create(dir.file("test.fnt"));
    ASSERT_TRUE(font);
    TextMesh mesh;
    mesh.build(*font, nullptr, layoutText(*font, "AB", {}), TextStyle{});
    Image image = renderScene(16, 10, [&](Renderer& r) { mesh.submit(r, 0, AffineTransform::IDENTITY); });
    EXPECT_EQ(pixelAt(image, 3, 4), Color4B::RED);
    EXPECT_EQ(pixelAt(image, 10, 4), Color4B::GREEN);  // B starts at 8 - 1 (kerning)
    // B covers columns 7 to 14, so column 15 is the first one to its right and stays empty.
    EXPECT_EQ(pixelAt(image, 15, 4), Color4B::TRANSPARENT);
    EXPECT_EQ(pixelAt(image, 3, 9), Color4B::TRANSPARENT);  // below the baseline row: glyphs are 8 high
    // Empties the shared cache so that textures loaded from the temporary directory do not carry
    // over into later tests.
    TextureCache::getInstance()->removeAllTextures();
}

}  // namespace
