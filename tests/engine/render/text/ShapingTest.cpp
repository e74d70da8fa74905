// Shaping, direction and the fallback chain of the text layer, on the shipped fonts and texts.
#include <algorithm>
#include <random>

#include "../RenderTestSupport.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/text/FontCache.h"
#include "engine/render/text/TextLayout.h"
#include "engine/render/text/TextMesh.h"

namespace {

using namespace engine;

constexpr const char* kNotoSans = "fonts/NotoSans-Regular.ttf";

class ShapingTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtils::getInstance()->setResourceRoot(testsupport::resourcesDir());
        font_ = FontCache::getInstance()->getTrueTypeFont(kNotoSans, 24);
        ASSERT_NE(font_, nullptr);
    }
    /// The place in the chain (0 = the head) of the font that has the file name's stem.
    int chainIndexOf(const std::string& stem) {
        for (size_t i = 0; i < font_->getFallbackCount(); ++i) {
            auto* f = static_cast<FontFreeType*>(font_->getFallback(i));
            if (f->getFontPath().find(stem) != std::string::npos) {
                return static_cast<int>(i) + 1;
            }
        }
        return -1;
    }
    FontFreeType* font_ = nullptr;
};

TEST_F(ShapingTest, CharactersTakeTheFirstFontOfTheChainThatHasThem) {
    EXPECT_EQ(font_->getFallbackCount(), FontCache::defaultFallbackFonts().size() - 1);      // not itself
    const TextLayoutResult r = layoutText(*font_, "A\xE3\x81\x82\xEA\xB0\x80\xD8\xB3", {});  // A, hiragana a, ga, sin
    ASSERT_EQ(r.glyphs.size(), 4u);
    std::vector<int> fonts;
    for (const PlacedGlyph& g : r.glyphs) {
        EXPECT_NE(g.glyph, 0u) << "missing glyph for U+" << std::hex << static_cast<unsigned>(g.ch);
        fonts.push_back(g.font);
    }
    // One Arabic letter at the end of a left-to-right paragraph stays last.
    EXPECT_EQ(fonts, (std::vector<int>{0, chainIndexOf("CJKjp"), chainIndexOf("CJKkr"), chainIndexOf("Arabic")}));
    // Outline fonts carry the same chain, so the outline of a fallback glyph is found at the same place.
    FontFreeType* outline = FontCache::getInstance()->getTrueTypeFont(kNotoSans, 24, 2);
    ASSERT_NE(outline, nullptr);
    ASSERT_EQ(outline->getFallbackCount(), font_->getFallbackCount());
    for (size_t i = 0; i < outline->getFallbackCount(); ++i) {
        EXPECT_EQ(static_cast<FontFreeType*>(outline->getFallback(i))->getFontPath(),
                  static_cast<FontFreeType*>(font_->getFallback(i))->getFontPath());
    }
}

TEST_F(ShapingTest, AFallbackIsOpenedOnlyWhenACharacterNeedsIt) {
    FileUtils* files = FileUtils::getInstance();
    RefPtr<FontFreeType> head(FontFreeType::create(kNotoSans, 20));
    ASSERT_NE(head, nullptr);
    const std::string arabic = files->fullPathForFilename("fonts/NotoSansArabic-Regular.ttf");
    const std::string japanese = files->fullPathForFilename("fonts/NotoSansCJKjp-Subset.otf");
    std::vector<std::string> opened;
    head->setFallbacks({arabic, japanese, "fonts/missing.ttf"}, [&opened](const std::string& path) {
        opened.push_back(path);
        return FontFreeType::create(path, 20);
    });
    EXPECT_EQ(layoutText(*head, "Hello, 123", {}).glyphs.size(), 10u);
    EXPECT_TRUE(opened.empty()) << "text the head font has reads no other font file";
    layoutText(*head, "\xD8\xB3", {});  // sin: the first member has it
    EXPECT_EQ(opened, (std::vector<std::string>{arabic}));
    const TextLayoutResult kana = layoutText(*head, "\xE3\x81\x82", {});  // hiragana a: asked in order, once each
    ASSERT_EQ(kana.glyphs.size(), 1u);
    EXPECT_EQ(kana.glyphs[0].font, 2);
    EXPECT_EQ(opened, (std::vector<std::string>{arabic, japanese}));
    // A character no font has asks the rest of the chain once; a member that cannot be opened stays absent.
    layoutText(*head, "\xF0\x9F\x9B\xB8", {});
    layoutText(*head, "\xF0\x9F\x9B\xB8", {});
    EXPECT_EQ(opened.size(), 3u);
    EXPECT_EQ(head->getFallback(2), nullptr);
}

TEST_F(ShapingTest, ArabicJoinsAndRunsRightToLeft) {
    // "samak": three letters that join; shaped, they are not their isolated forms.
    const std::string word = "\xD8\xB3\xD9\x85\xD9\x83";
    const TextLayoutResult r = layoutText(*font_, word, {});
    ASSERT_EQ(r.glyphs.size(), 3u);
    // Lam and alef become one ligature: "salam" has four letters and three glyphs.
    EXPECT_EQ(layoutText(*font_, "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", {}).glyphs.size(), 3u);
    const TextLayoutResult isolated = layoutText(*font_, "\xD8\xB3", {});
    ASSERT_EQ(isolated.glyphs.size(), 1u);
    // Visual order: the first letter (sin) is the rightmost glyph, in its initial form.
    const PlacedGlyph& rightmost = r.glyphs.back();
    EXPECT_EQ(rightmost.ch, U'\u0633');
    EXPECT_NE(rightmost.glyph, isolated.glyphs[0].glyph);
    for (size_t i = 1; i < r.glyphs.size(); ++i) {
        EXPECT_GT(r.glyphs[i].x, r.glyphs[i - 1].x);
    }

    // In a left-to-right paragraph an Arabic phrase keeps its own order between the Latin words around it.
    const TextLayoutResult mixed = layoutText(*font_, "ab " + word + " cd", {});
    auto xOf = [&](char32_t c) {
        for (const PlacedGlyph& g : mixed.glyphs) {
            if (g.ch == c) {
                return g.x;
            }
        }
        return -1.0f;
    };
    EXPECT_LT(xOf(U'b'), xOf(U'\u0645'));       // meem, the last letter, comes first from the left
    EXPECT_LT(xOf(U'\u0643'), xOf(U'\u0633'));  // sin last
    EXPECT_LT(xOf(U'\u0633'), xOf(U'c'));

    // An Arabic paragraph is right to left as a whole: the Latin word at its logical end sits at the left.
    const TextLayoutResult rtl = layoutText(*font_, word + " ab", {});
    EXPECT_EQ(rtl.glyphs.front().ch, U'a');
}

TEST_F(ShapingTest, WrappingShapedTextKeepsTheBoxAndEveryGlyph) {
    const std::string arabic =
        "\xD8\xB5\xD9\x88\xD8\xB1\xD9\x83 \xD8\xAA\xD9\x86\xD8\xAA\xD8\xB8\xD8\xB1 "
        "\xD8\xA3\xD9\x84\xD9\x88\xD8\xA7\xD9\x86\xD9\x87\xD8\xA7";  // "your pictures wait..."
    const TextLayoutResult one = layoutText(*font_, arabic, {});
    const float twoWords = layoutText(*font_, arabic.substr(0, arabic.rfind(' ')), {}).contentSize.width;
    TextLayoutOptions options;
    options.dimensions = Size(twoWords + 1.0f, 0);
    options.hAlign = TextHAlignment::Right;
    const TextLayoutResult wrapped = layoutText(*font_, arabic, options);
    EXPECT_EQ(wrapped.lineCount, 2);
    for (float width : wrapped.lineWidths) {
        EXPECT_LE(width, options.dimensions.width);
    }
    EXPECT_EQ(wrapped.glyphs.size() + 1, one.glyphs.size());  // the space at the break is gone
    // The first line holds the first words (reading from the right: the first word is at the right edge).
    EXPECT_GT(wrapped.glyphs.front().baseline, wrapped.glyphs.back().baseline);

    // Japanese breaks between any two characters; a CJK line never gets wider than the box either.
    const std::string japanese =
        "\xE6\x96\xB0\xE3\x81\x97\xE3\x81\x84\xE7\xB5\xB5\xE3\x81\x8C\xE5\xB1\x8A\xE3\x81"
        "\x8D\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F";
    options.dimensions = Size(80, 0);
    const TextLayoutResult cjk = layoutText(*font_, japanese, options);
    EXPECT_GE(cjk.lineCount, 3);
    for (float width : cjk.lineWidths) {
        EXPECT_LE(width, 80.0f);
    }
    EXPECT_EQ(cjk.glyphs.size(), 10u);
}

// Texts come from data files: any mix of scripts, marks, direction controls and damaged bytes lays out without a
// fault, inside its box, in either kind of font.
TEST_F(ShapingTest, ArbitraryTextLaysOutInsideItsBox) {
    const char32_t pieces[] = {U'a',      U' ',      U'W',      U'\u0633', U'\u0644', U'\u0627', U'\u064E',
                               U'\u05D0', U'\u200F', U'\u202E', U'\u202C', U'\u2067', U'\u3042', U'\u6F22',
                               U'\uAC00', U'\u0301', U'1',      U'(',      U')',      U'\t',     U'\U0001F600'};
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        std::u32string text;
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) {
            text.push_back(pieces[random() % (sizeof pieces / sizeof pieces[0])]);
        }
        std::string utf8;
        for (char32_t c : text) {
            // Plain UTF-8 encoding, with now and then a stray byte that the decoder turns into U+FFFD.
            if (c < 0x80) {
                utf8.push_back(static_cast<char>(c));
            } else if (c < 0x800) {
                utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
                utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            } else if (c < 0x10000) {
                utf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
                utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            } else {
                utf8.push_back(static_cast<char>(0xF0 | (c >> 18)));
                utf8.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
                utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
            if (random() % 50 == 0) {
                utf8.push_back(static_cast<char>(0x80 | (random() % 64)));
            }
        }
        TextLayoutOptions options;
        options.dimensions = Size(static_cast<float>(random() % 200), 0);
        const TextLayoutResult r = layoutText(*font_, utf8, options);
        for (size_t line = 0; line < r.lineWidths.size(); ++line) {
            // A line holding a single unbreakable cluster may stick out; nothing else does.
            if (options.dimensions.width > 40.0f) {
                EXPECT_LE(r.lineWidths[line], options.dimensions.width + 0.01f) << round;
            }
        }
        for (const PlacedGlyph& g : r.glyphs) {
            ASSERT_LE(g.font, font_->getFallbackCount()) << round;
        }
    }
}

class ShapingDrawTest : public rendertest::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        FileUtils::getInstance()->setResourceRoot(testsupport::resourcesDir());
    }
};

TEST_F(ShapingDrawTest, ArabicJapaneseAndKoreanLabelsMatchGoldens) {
    FontFreeType* font = FontCache::getInstance()->getTrueTypeFont(kNotoSans, 24);
    FontFreeType* outline = FontCache::getInstance()->getTrueTypeFont(kNotoSans, 24, 2);
    ASSERT_TRUE(font && outline);
    struct Case {
        const char* golden;
        const char* text;
        TextHAlignment align;
    };
    const Case cases[] = {
        {"text_label_arabic",
         "\xD9\x88\xD8\xB5\xD9\x84\xD8\xAA \xD8\xB5\xD9\x88\xD8\xB1\xD8\xA9 "
         "\xD8\xAC\xD8\xAF\xD9\x8A\xD8\xAF\xD8\xA9!",
         TextHAlignment::Right},
        {"text_label_japanese",
         "\xE6\x96\xB0\xE3\x81\x97\xE3\x81\x84\xE7\xB5\xB5\xE3\x81\x8C\xE5\xB1\x8A\xE3\x81\x8D"
         "\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F\xEF\xBC\x81",
         TextHAlignment::Center},
        {"text_label_korean",
         "\xEC\x83\x88 \xEA\xB7\xB8\xEB\xA6\xBC\xEC\x9D\xB4 \xEB\x8F\x84\xEC\xB0\xA9\xED\x96\x88"
         "\xEC\x96\xB4\xEC\x9A\x94!",
         TextHAlignment::Center},
    };
    for (const Case& c : cases) {
        TextLayoutOptions options;
        options.dimensions = Size(300, 44);
        options.hAlign = c.align;
        options.vAlign = TextVAlignment::Center;
        const TextLayoutResult layout = layoutText(*font, c.text, options);
        TextStyle style;
        style.color = Color4B::WHITE;
        style.outlineColor = Color4B(40, 40, 60, 255);
        TextMesh mesh;
        mesh.build(*font, outline, layout, style);
        Image image = renderScene(
            300, 44, [&](Renderer& r) { mesh.submit(r, 0, AffineTransform::IDENTITY); },
            Color4F(1.0f, 0.44f, 0.31f, 1.0f));
        EXPECT_TRUE(rendertest::matchesGolden(image, c.golden, 3)) << c.golden;
    }
}

}  // namespace
