/*
 * Checks the picture model that files cells under their colour, together with the text form it is
 * stored in. Pictures are mostly built cell by cell and then judged by their palette order, by the
 * colour-to-cells map, or by the text after a trip through serialize and deserialize. Palette
 * order counts beyond display, because the text lists the colours in it. Later tests set the
 * limits: which damaged text still loads, which gives null with a logged report, and which
 * pictures the writer refuses so that a stored file survives.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "model/PixelImage.h"
#include "support/TestSupport.h"

using model::CellPos;
using model::PixelArray;
using model::PixelImage;
using model::Tintel;
using testsupport::LogCapture;
using testsupport::TempDir;
using namespace std::string_literals;

namespace {

// Takes the arrays in the order getSortedImageData gives them, so a wrong rank shows up as a wrong
// position in the result.
std::vector<Tintel> paletteOf(const PixelImage& image) {
    std::vector<Tintel> colors;
    for (const PixelArray* a : image.getSortedImageData()) {
        colors.push_back(a->getColor());
    }
    return colors;
}

// An absent colour gives an empty list, the same as a colour filed without cells. A test that must
// tell the two apart has to look at the data map as well.
std::vector<CellPos> cellsOf(const PixelImage& image, Tintel color) {
    const auto it = image.getDataMap().find(color);
    return it == image.getDataMap().end() ? std::vector<CellPos>{} : it->second->getPixelList();
}

}  // namespace

TEST(Tintel, GreyScaleTruncatesTheSinglePrecisionSum) {
    struct Case {
        Tintel in;
        uint8_t grey;
    };
    // Each case names one value expected in all three channels. (128,128,128) gives 127 and
    // (1,1,1) gives 0, since the weighted sum lands just under the whole number and the fraction
    // is cut off. Rounding to the nearest value would give 128 and 1 instead.
    const Case cases[] = {
        {{255, 255, 255}, 255}, {{128, 128, 128}, 127}, {{1, 1, 1}, 0}, {{255, 0, 0}, 54},
        {{0, 255, 0}, 182},     {{0, 0, 255}, 18},      {{0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.in.toGreyScale(), Tintel(c.grey, c.grey, c.grey))
            << int(c.in.r) << "," << int(c.in.g) << "," << int(c.in.b);
    }
}

TEST(Tintel, OrdersByRedThenGreenThenBlueAsUnsigned) {
    EXPECT_LT(Tintel(0, 0, 255), Tintel(255, 0, 0));
    EXPECT_LT(Tintel(1, 0, 0), Tintel(1, 1, 0));
    EXPECT_LT(Tintel(1, 1, 0), Tintel(1, 1, 200));
    // 127 and 128 differ in the top bit: compared as signed bytes, 128 would be -128 and sort
    // first.
    EXPECT_LT(Tintel(127, 255, 255), Tintel(128, 0, 0));
    EXPECT_FALSE(Tintel(3, 4, 5) < Tintel(3, 4, 5));
    EXPECT_NE(Tintel(3, 4, 5), Tintel(3, 4, 6));
}

TEST(PixelImage, PaletteOrderIsMostCellsFirstTiesToTheSmallerColour) {
    PixelImage image(4, 4);
    image.addPixel({255, 0, 0}, {0, 0});
    image.addPixel({255, 0, 0}, {1, 0});
    image.addPixel({0, 0, 255}, {2, 0});
    image.addPixel({0, 0, 255}, {3, 0});
    image.addPixel({9, 9, 9}, {0, 1});
    image.addPixel({0, 255, 0}, {1, 1});
    image.addPixel({0, 255, 0}, {2, 1});
    image.addPixel({0, 255, 0}, {3, 1});
    image.addPixelArray(std::make_unique<PixelArray>(Tintel(0, 0, 0)));  // empty: after every non-empty one

    // The counts are green 3, blue 2, red 2, (9,9,9) 1 and black 0. Blue wins the tie with red
    // because its red channel is 0 against 255.
    EXPECT_EQ(paletteOf(image), (std::vector<Tintel>{{0, 255, 0}, {0, 0, 255}, {255, 0, 0}, {9, 9, 9}, {0, 0, 0}}));
}

TEST(PixelImage, AddPixelArrayReplacesTheColoursArray) {
    PixelImage image(2, 2);
    image.addPixel({1, 2, 3}, {0, 0});
    image.addPixel({1, 2, 3}, {1, 0});
    auto replacement = std::make_unique<PixelArray>(Tintel(1, 2, 3));
    // This cell is not one of the two added before, so a merge would show three cells and a kept
    // old array two.
    replacement->addPixel({1, 1});
    image.addPixelArray(std::move(replacement));
    ASSERT_EQ(image.getDataMap().size(), 1u);
    EXPECT_EQ(cellsOf(image, {1, 2, 3}), (std::vector<CellPos>{{1, 1}}));
}

TEST(PixelImage, GreyScaleCopyMergesEqualGreysInColourOrder) {
    PixelImage image(3, 1);
    image.addPixel({128, 128, 128}, {2, 0});
    image.addPixel({0, 0, 0}, {0, 0});
    image.addPixel({127, 128, 128}, {1, 0});  // greys to 127, like (128,128,128)
    const auto grey = image.convertToGreyScaleImage();
    EXPECT_EQ(grey->getImageWidth(), 3);
    EXPECT_EQ(grey->getImageHeight(), 1);
    // Three colours leave two entries: black stays alone, and the two that grey to 127 share one
    // array holding the cells of both.
    ASSERT_EQ(grey->getDataMap().size(), 2u);
    EXPECT_EQ(cellsOf(*grey, {0, 0, 0}), (std::vector<CellPos>{{0, 0}}));
    // (127,128,128) comes before (128,128,128) in colour order, so its cell is listed first.
    EXPECT_EQ(cellsOf(*grey, {127, 127, 127}), (std::vector<CellPos>{{1, 0}, {2, 0}}));
}

TEST(PixelImage, SerializesInPaletteOrderWithoutTrailingNewline) {
    PixelImage image(3, 2);
    image.addPixel({0, 0, 255}, {2, 0});
    image.addPixel({255, 0, 0}, {0, 0});
    image.addPixel({255, 0, 0}, {1, 0});
    image.addPixel({255, 0, 0}, {0, 1});
    // The position lies outside the 3 x 2 picture and is written as it stands. The colour added
    // next has no cells and still gets a line of its own.
    image.addPixel({7, 8, 9}, {-1, 100});
    image.addPixelArray(std::make_unique<PixelArray>(Tintel(1, 1, 1)));
    EXPECT_EQ(PixelImage::serialize(image),
              "3\n2\n(255,0,0) (0,0) (1,0) (0,1)\n(0,0,255) (2,0)\n(7,8,9) (-1,100)\n(1,1,1)");
}

TEST(PixelImage, RoundTripIsByteExactAndKeepsPositionOrder) {
    PixelImage image(100, 100);
    for (int i = 0; i < 10000; ++i) {
        // i * 7 modulo 20 runs through 20 shades with 500 cells each, so the palette order rests
        // on the tie rule alone. The column i * 37 modulo 100 meets each column once per row but
        // out of order, so a reader that sorted the cells would be caught.
        const auto v = static_cast<uint8_t>((i * 7) % 20);
        image.addPixel({v, uint8_t(255 - v), uint8_t(v * 3)}, {(i * 37) % 100, i / 100});
    }
    const std::string text = PixelImage::serialize(image);
    const auto back = PixelImage::deserialize(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getImageWidth(), 100);
    EXPECT_EQ(back->getImageHeight(), 100);
    ASSERT_EQ(back->getDataMap().size(), image.getDataMap().size());
    for (const auto& [color, array] : image.getDataMap()) {
        EXPECT_EQ(cellsOf(*back, color), array->getPixelList());
    }
    EXPECT_EQ(PixelImage::serialize(*back), text);
}

TEST(PixelImage, ReadingReducesColoursToTheLowByteAndIgnoresLineOrder) {
    // A channel keeps its low eight bits: 256 becomes 0, while -1 and 511 both become 255. The
    // palette is ranked by cell count again, so black with two cells comes before (1,1,1), whose
    // line stands first.
    const auto image = PixelImage::deserialize("5x\n 7 rows\n(1,1,1) (4,4)\n(256,0,0) (0,0) (1,0)\n(-1,511,2) (3,3)");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getImageWidth(), 5) << "leading-number conversion ignores trailing characters";
    EXPECT_EQ(image->getImageHeight(), 7);
    EXPECT_EQ(cellsOf(*image, {0, 0, 0}), (std::vector<CellPos>{{0, 0}, {1, 0}}));
    EXPECT_EQ(cellsOf(*image, {255, 255, 2}), (std::vector<CellPos>{{3, 3}}));
    EXPECT_EQ(paletteOf(*image), (std::vector<Tintel>{{0, 0, 0}, {1, 1, 1}, {255, 255, 2}}));
}

TEST(PixelImage, DamagedColourLinesSkipWhatDoesNotScan) {
    struct Case {
        const char* line;
        bool hasColor;
        std::vector<CellPos> cells;
    };
    // 4294967297 is 2 to the power 32 plus 1, so it wraps to 1 and its negative to -1. In the line
    // of broken pieces, (4) has one number, x is no number and 4,5) lacks its opening bracket, yet
    // reading goes on and takes (6,7).
    const Case cases[] = {
        {"(1,2,3)", true, {}},
        {"(1,2,3) (4,5)", true, {{4, 5}}},
        {"(1,2,3)  (4,5)", true, {{4, 5}}},                      // empty piece between two spaces
        {"(1,2,3) (4,5", true, {{4, 5}}},                        // the closing bracket is not needed
        {"(1,2,3) (4) (x,1) 4,5) (6,7)", true, {{6, 7}}},        // short or broken pieces are dropped
        {"(1,2,3) (\t8,\v9) (+1,-2)", true, {{8, 9}, {1, -2}}},  // numbers may have leading blanks and signs
        {"(1,2,3) (4294967297,-4294967297)", true, {{1, -1}}},   // 32-bit wrap
        {"(1,2) (4,5)", false, {}},                              // no colour: the line is not filed
        {"", false, {}},
        {"\r", false, {}},
    };
    for (const Case& c : cases) {
        const auto array = PixelArray::deserialize(c.line);
        ASSERT_EQ(array != nullptr, c.hasColor) << c.line;
        if (array) {
            EXPECT_EQ(array->getColor(), Tintel(1, 2, 3)) << c.line;
            EXPECT_EQ(array->getPixelList(), c.cells) << c.line;
        }
    }
}

TEST(PixelImage, TooFewLinesReportAnAssertionAndGiveNoPicture) {
    // Split at newlines, the first two texts give one piece and the others two. The reader needs
    // three: width, height and a first colour line, which may be empty.
    for (const char* text : {"", "3", "3\n4", "\n"}) {
        LogCapture log;
        EXPECT_EQ(PixelImage::deserialize(text), nullptr) << text;
        EXPECT_TRUE(log.contains("PixelImage.cpp")) << "assertion report names the file: " << text;
        EXPECT_TRUE(log.contains("deserialize")) << text;
    }
    LogCapture log;
    const auto empty = PixelImage::deserialize("3\n4\n");
    ASSERT_TRUE(empty) << "three lines are enough, even with an empty last line";
    EXPECT_TRUE(empty->getDataMap().empty());
    EXPECT_EQ(log.errorCount(), 0u);
}

TEST(PixelImage, FileRoundTripReplacesContentAndStopsAtNul) {
    TempDir dir;
    const std::string path = dir.file("pic.qm1");
    // The old content is far longer than the new text, so a write that did not cut the file would
    // leave x's behind it.
    testsupport::writeFile(path, std::string(5000, 'x'));
    PixelImage image(2, 1);
    image.addPixel({1, 2, 3}, {1, 0});
    ASSERT_TRUE(PixelImage::serializeToFile(image, path));
    EXPECT_EQ(testsupport::readFile(path), "2\n1\n(1,2,3) (1,0)");

    // The s suffix keeps the literal's full length. As a plain C string it would end at the NUL,
    // and (5,5) would never reach the file.
    testsupport::writeFile(path, "2\n1\n(1,2,3) (1,0)\0 (5,5)"s);
    const auto back = PixelImage::deserializeFromFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(cellsOf(*back, {1, 2, 3}), (std::vector<CellPos>{{1, 0}}));

    EXPECT_EQ(PixelImage::deserializeFromFile(dir.file("missing.qm1")), nullptr);
}

TEST(PixelImage, UnwritableFileIsAnErrorWithItsReasonAndWritesNothing) {
    TempDir dir;
    PixelImage image(1, 1);
    image.addPixel({1, 2, 3}, {0, 0});
    LogCapture log;
    EXPECT_FALSE(PixelImage::serializeToFile(image, dir.file("no-such-folder/pic.qm1")));
    EXPECT_TRUE(log.contains("serializeToFile"));
    EXPECT_TRUE(log.contains("No such file or directory")) << "the reason is kept";
    EXPECT_FALSE(log.contains("PixelImage.cpp")) << "a failed write is not an assertion report";
    EXPECT_FALSE(engine::FileUtils::getInstance()->isDirectoryExist(dir.file("no-such-folder")));
}

TEST(PixelImage, APictureItsReaderWouldRefuseIsNeverWritten) {
    TempDir dir;
    const std::string path = dir.file("pic.qm1");
    // A readable file is put at the path first, to show that a refusal comes before anything
    // stored there is touched.
    testsupport::writeFile(path, "2\n1\n(1,2,3) (1,0)");
    PixelImage noCells(5, 5);
    noCells.addPixelArray(std::make_unique<model::PixelArray>(Tintel(1, 2, 3)));
    // 101 is one above the widest picture accepted; the single cell makes the size the reason for
    // the refusal.
    PixelImage tooWide(101, 5);
    tooWide.addPixel({1, 2, 3}, {0, 0});
    struct Case {
        const PixelImage* image;
        const char* reason;
    };
    for (const Case& c : {Case{&noCells, "no cells"}, Case{&tooWide, "101 x 5"}}) {
        LogCapture log;
        EXPECT_FALSE(PixelImage::serializeToFile(*c.image, path)) << c.reason;
        EXPECT_TRUE(log.contains(c.reason)) << c.reason;
        EXPECT_EQ(testsupport::readFile(path), "2\n1\n(1,2,3) (1,0)") << "the old file stays";
        EXPECT_FALSE(PixelImage::whyNotSaved(*c.image).empty());
    }
    testsupport::LogCapture log;
    EXPECT_EQ(PixelImage::deserialize(PixelImage::serialize(PixelImage(5, 5))), nullptr)
        << "why: the text of a picture without colours is only its size, which the reader refuses";
}

TEST(PixelImage, ReaderTakesOnlyPicturesTheGameCanMake) {
    std::string full = "100\n100\n(1,2,3)";
    for (int i = 0; i < 10000; ++i) {
        full += " (" + std::to_string(i % 100) + "," + std::to_string(i / 100) + ")";
    }
    ASSERT_TRUE(PixelImage::deserialize(full)) << "the largest picture the board shows";
    // The extra cell comes under a second colour, so the limit of 10,000 has to hold for the
    // colour lines together and not for each line.
    const std::string tooMany = full + "\n(4,5,6) (0,0)";
    // -4 times -4 is 16, so a check of the product alone would accept that size; each side has to
    // be in range by itself.
    for (const std::string& text :
         {std::string("101\n1\n(1,2,3) (0,0)"), std::string("1\n0\n(1,2,3) (0,0)"),
          std::string("-4\n-4\n(1,2,3) (0,0)"), std::string("99999999\n9\n(1,2,3)"), tooMany}) {
        LogCapture log;
        EXPECT_EQ(PixelImage::deserialize(text), nullptr) << text.substr(0, 30);
        EXPECT_EQ(log.errorCount(), 1u) << text.substr(0, 30);
    }
}
