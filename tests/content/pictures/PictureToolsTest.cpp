// The catalogue build's own steps: the palette tidying before the generator, and the manifest with its tables.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Manifest.h"
#include "Palette.h"

namespace {

using model::Tintel;

// One pixel of a test picture. Alpha defaults to opaque, so a case spells it out only where
// transparency matters.
struct Pixel {
    Tintel color;
    uint8_t alpha = 255;
};

// Lays the pixels out row by row as RGBA bytes, four per pixel. The height is the pixel count
// divided by the width in whole numbers, so the width must divide the count: 100 pixels at width
// 10 give 10 rows, while 105 would still give 10 rows and leave bytes over.
engine::Image imageOf(const std::vector<Pixel>& pixels, int width) {
    std::vector<uint8_t> rgba;
    for (const Pixel& p : pixels) {
        rgba.insert(rgba.end(), {p.color.r, p.color.g, p.color.b, p.alpha});
    }
    engine::Image image;
    image.initWithRawData(width, int(pixels.size()) / width, engine::Image::PixelFormat::RGBA8888, std::move(rgba));
    return image;
}

std::vector<Pixel> run(Tintel color, int count, uint8_t alpha = 255) {
    return std::vector<Pixel>(size_t(count), Pixel{color, alpha});
}

// Joins runs in the order written, so the index of a pixel in the picture is the sum of the counts
// before it plus its offset in its own run. The checks below rely on that. The left side is taken
// by value, so the named operands stay unchanged.
std::vector<Pixel> operator+(std::vector<Pixel> a, const std::vector<Pixel>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(PaletteTest, ShadesMergeRareColoursFoldAndHalfTransparentPixelsGo) {
    const Tintel red(220, 30, 40), nearRed(214, 34, 44), blue(30, 60, 220), green(40, 200, 60), white(250, 250, 250);
    // 100 pixels: red 40, a shade of red 20, blue 25, white 10, green 3 (too rare), 1 at alpha 127, 1 at alpha 128.
    const auto pixels = run(red, 40) + run(nearRed, 20) + run(blue, 25) + run(white, 10) + run(green, 3) +
                        run(white, 1, 127) + run(blue, 1, 128);
    content::CleanResult result;
    const engine::Image out = content::cleanPalette(imageOf(pixels, 10), content::CleanOptions(), result);
    ASSERT_EQ(out.getWidth(), 10);
    ASSERT_EQ(out.getHeight(), 10);
    EXPECT_EQ(result.colors, 3);
    // 100 pixels less the one at alpha 127. Recoloured pixels still count as cells.
    EXPECT_EQ(result.cells, 99);

    std::set<uint32_t> colors;
    const uint8_t* p = out.getData();
    for (int i = 0; i < 100; ++i, p += 4) {
        // The runs before it hold 40 + 20 + 25 + 10 + 3 = 98 pixels, so index 98 is the one at
        // alpha 127. Its colour bytes are left unchecked.
        if (i == 98) {
            EXPECT_EQ(p[3], 0) << "alpha 127 is transparent";
            continue;
        }
        // This covers index 99 too: the pixel that went in at alpha 128 must come out fully
        // opaque, which puts the threshold between 127 and 128.
        ASSERT_EQ(p[3], 255) << i;
        colors.insert(Tintel(p[0], p[1], p[2]).packed());
    }
    EXPECT_EQ(colors, (std::set<uint32_t>{red.packed(), blue.packed(), white.packed()}));
    // The shade became the more common red; the rare green went to its nearest remaining colour.
    const uint8_t* shade = out.getData() + 45 * 4;
    // Index 45 lies in the second run, pixels 40 to 59, which went in as nearRed.
    EXPECT_EQ(Tintel(shade[0], shade[1], shade[2]), red);
    // Green fills indices 95 to 97, so 96 is its middle pixel. The check leaves open which colour
    // replaced it; the set above already limits that to red, blue or white.
    const uint8_t* folded = out.getData() + 96 * 4;
    EXPECT_NE(Tintel(folded[0], folded[1], folded[2]), green);
}

TEST(PaletteTest, NoMoreColoursThanTheGeneratorKeeps) {
    std::vector<Pixel> pixels;
    // The 27 colours of a 3 x 3 x 3 grid, far apart, 6 pixels or more each.
    for (int i = 0; i < 27; ++i) {
        // Gives 0, 127 and 255 for n = 0, 1 and 2. The n / 2 term adds the 1 that lifts 254 to
        // 255.
        const auto level = [](int n) { return uint8_t(n * 127 + n / 2); };
        // The three base-3 digits of i pick the channels, so no colour repeats. For i = 14 they
        // are 2, 1 and 1, giving (255, 127, 127) with 20 pixels.
        pixels = pixels + run(Tintel(level(i % 3), level(i / 3 % 3), level(i / 9)), 6 + i);
    }
    content::CleanResult result;
    content::CleanOptions unbounded;
    // Above the 27 colours present, so this limit cannot be what reduces them. The run shows how
    // many colours survive the other steps.
    unbounded.maxColors = 100;
    content::cleanPalette(imageOf(pixels, int(pixels.size())), unbounded, result);
    // Without this the check for 20 below could pass even if the default limit did nothing.
    ASSERT_GT(result.colors, 20) << "the case needs more colours than the generator keeps";
    content::cleanPalette(imageOf(pixels, int(pixels.size())), content::CleanOptions(), result);
    EXPECT_EQ(result.colors, 20);
    EXPECT_GE(result.colors, 3);
    // Colours over the limit are recoloured, not dropped: all 513 pixels remain cells. The result
    // object is reused, so this also shows that a second call does not add to the first count.
    EXPECT_EQ(result.cells, int(pixels.size()));
}

// A valid head that the cases extend. It ends in a newline, so appended text starts on its own
// line.
const char* kHead = "begin 20270101\nstep 86400\ncategory Animals animal\ncategory Food food\n";

TEST(ManifestTest, NumbersPicturesPerCategoryAndWritesTheTables) {
    const std::string text = std::string(kHead) +
                             "banner 1 banner_gallery\n"
                             "fox Animals easy 0 -   # a comment\n"
                             "pizza Food medium 2 new\n"
                             "owl Animals hard 1 new\n"
                             "taco Food easy 0 new\n";
    content::Manifest manifest;
    std::string error;
    ASSERT_TRUE(content::parseManifest(text, manifest, error)) << error;
    ASSERT_EQ(manifest.pictures.size(), 4u);
    // Numbers count up within a category in list order, whatever the release day: fox and owl are
    // the first and second Animals, pizza and taco the first and second Food.
    EXPECT_EQ(manifest.pictures[0].name(), "Animals/pic_01");
    EXPECT_EQ(manifest.pictures[1].name(), "Food/pic_01");
    EXPECT_EQ(manifest.pictures[2].name(), "Animals/pic_02");
    EXPECT_EQ(manifest.pictures[2].cells, 64);

    const content::CatalogueTables tables = content::writeTables(manifest);
    // pics and timePieces are parallel lists split by colons: pic_01 is fox with day 0, pic_02 is
    // owl with day 1.
    EXPECT_NE(tables.classifyItem.find("Key=\"classify001\" className=\"Animals\" tagName=\"animal\" "
                                       "titleSrc=\"title_animal\" shadowSrc=\"shadow_animal\"\n"
                                       "         pics=\"Animals/pic_01:Animals/pic_02\"\n"
                                       "         timePieces=\"0:1\""),
              std::string::npos)
        << tables.classifyItem;
    EXPECT_NE(tables.classifyItem.find("Key=\"classify002\" className=\"Food\""), std::string::npos);
    // Newest release first, the pictures new from the start last.
    EXPECT_NE(tables.addPicture.find("pics=\"Food/pic_01:Animals/pic_02:Food/pic_02\"\n"
                                     "         timePieces=\"2:1:0\""),
              std::string::npos)
        << tables.addPicture;
    EXPECT_NE(tables.hotUpdateInfo.find("Key=\"totalClassify\" info=\"2\""), std::string::npos);
    EXPECT_NE(tables.hotUpdateInfo.find("Key=\"beginTime\" info=\"20270101\""), std::string::npos);
    EXPECT_NE(tables.adsBanner.find("banners=\"1\" bgSrc=\"banner_gallery\""), std::string::npos);
}

TEST(ManifestTest, RefusesListsThatWouldBreakTheCatalogue) {
    // Pairs of lines to append and a fragment the error must contain. The release-day cases show
    // that days may neither skip a number (1, then 3) nor be used twice. The order of lines is
    // free: the valid list above has day 2 before day 1.
    const std::pair<std::string, std::string> bad[] = {
        {"fox Animals easy 0 -\nfox Food easy 0 -\n", "listed twice"},
        {"fox Birds easy 0 -\n", "unknown category"},
        {"fox Animals huge 0 -\n", "unknown difficulty"},
        {"fox Animals easy 1 -\n", "New picture"},
        {"fox Animals easy 1 new\nowl Animals easy 3 new\n", "release day 2"},
        {"fox Animals easy 1 new\nowl Animals easy 1 new\n", "release day 1"},
        {"fox Animals easy x -\n", "release day"},
        {"fox Animals easy 0\n", "a picture line is"},
        {"Fox Animals easy 0 -\n", "bad icon name"},
        {"category Bad:name tag\n", "category needs"},
    };
    for (const auto& [lines, why] : bad) {
        content::Manifest manifest;
        std::string error;
        // The head is valid by itself, so a refusal must come from the appended lines.
        EXPECT_FALSE(content::parseManifest(kHead + lines, manifest, error)) << lines;
        EXPECT_NE(error.find(why), std::string::npos) << lines << " -> " << error;
    }
    content::Manifest manifest;
    std::string error;
    // Leaves out kHead, since its first line is the begin line whose absence is tested.
    EXPECT_FALSE(content::parseManifest("category Animals animal\n", manifest, error));
    EXPECT_NE(error.find("no begin line"), std::string::npos) << error;
}

}  // namespace
