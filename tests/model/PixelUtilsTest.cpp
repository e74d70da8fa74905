/*
 * Checks the conversion of images into pictures of coloured cells against results worked out by
 * hand, from the whole conversion down to single octree steps. The conversion tests build a tiny
 * image, pass it to pixelScan2 and read back grid size, colours and cell positions. The octree
 * tests go through the palette steps one at a time: tree from colour counts, heap of leaves,
 * shrinking, then mapping. The generator tests write pictures into a temporary folder and compare
 * the files with a direct conversion. They redirect the shared FileUtils instance, so its paths
 * have to be put back afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "model/PixelMap.h"
#include "model/PixelUtils.h"
#include "model/reference/ConversionTestUtil.h"
#include "support/TestSupport.h"

using conversiontest::rgbaImage;
using conversiontest::rgbImage;
using conversiontest::rgbImageOf;
using model::CellPos;
using model::OctTreeNode;
using model::PixelCountInfo;
using model::PixelImage;
using model::PixelUtils;
using model::Tintel;
using testsupport::LogCapture;
using testsupport::TempDir;

namespace {

// A colour missing from the picture gives an empty list, so a wrong palette shows up as a failed
// comparison and not as a dereferenced end iterator.
std::vector<CellPos> cellsOf(const PixelImage& image, Tintel color) {
    const auto it = image.getDataMap().find(color);
    return it == image.getDataMap().end() ? std::vector<CellPos>{} : it->second->getPixelList();
}

// Keeps the map's iteration order, which expectations with more than one colour depend on.
std::vector<Tintel> colorsOf(const PixelImage& image) {
    std::vector<Tintel> out;
    for (const auto& entry : image.getDataMap()) {
        out.push_back(entry.first);
    }
    return out;
}

// Sums over the colours; transparent cells belong to no colour and so are not counted.
size_t cellCount(const PixelImage& image) {
    size_t n = 0;
    for (const auto& entry : image.getDataMap()) {
        n += entry.second->getSize();
    }
    return n;
}

// A 1-pixel-per-cell image made of runs of colours: {colour, pixels} laid out row by row in a w-wide image.
engine::Image runsImage(int w, const std::vector<std::pair<Tintel, int>>& runs) {
    std::vector<Tintel> pixels;
    for (const auto& [color, n] : runs) {
        pixels.insert(pixels.end(), static_cast<size_t>(n), color);
    }
    // Rounds up so that a started row gets its full width: 26 pixels at width 6 give (26 + 5) / 6
    // = 5 rows.
    const int h = static_cast<int>((pixels.size() + static_cast<size_t>(w) - 1) / static_cast<size_t>(w));
    std::vector<uint8_t> rgba;
    for (size_t i = 0; i < static_cast<size_t>(w * h); ++i) {
        // Slots after the last run get alpha 0 and so become no cells. In the example above 4 of
        // the 30 slots are such padding, and they add no colour to the palette.
        const Tintel c = i < pixels.size() ? pixels[i] : Tintel();
        rgba.insert(rgba.end(), {c.r, c.g, c.b, static_cast<uint8_t>(i < pixels.size() ? 255 : 0)});
    }
    return rgbaImage(w, h, rgba);
}

// Matches the whole message together with tag and level, so a different number in the text is no
// match.
bool logged(const LogCapture& log, const std::string& message) {
    for (const auto& line : log.lines()) {
        if (line.tag == "KZUtils" && line.level == engine::LogLevel::Debug && line.message == message) {
            return true;
        }
    }
    return false;
}

}  // namespace

// --- grid and blocks -----------------------------------------------------------------------------------------------

TEST(PixelScan2, BlocksBecomeCellsWhenAtLeastAQuarterIsOpaque) {
    struct Case {
        const char* what;
        int w, h;
        std::vector<uint8_t> alpha;  // per pixel, rows top first
        int blockSize;
        int columns, rows;
        size_t cells;
    };
    // The cases sit on both sides of each limit: 1 of 4 pixels is exactly a quarter and enough, 2
    // of 9 is too few, 3 of 9 enough. The quarter is taken of the pixels inside the image: the 5x3
    // image has 15 pixels, far below a quarter of a full 26x26 block, and still gives a cell. Grid
    // sizes round up, so 7x5 in blocks of 2 is 4x3.
    const Case cases[] = {
        {"3x2 block 2: the right block has only column 2 and is a cell",
         3,
         2,
         {255, 255, 255, 255, 255, 255},
         2,
         2,
         1,
         2},
        {"2x2 with one opaque pixel is a cell", 2, 2, {0, 0, 0, 255}, 2, 1, 1, 1},
        {"3x3 with two opaque pixels is not", 3, 3, {255, 0, 0, 0, 255, 0, 0, 0, 0}, 3, 1, 1, 0},
        {"3x3 with three opaque pixels is", 3, 3, {255, 0, 0, 0, 255, 0, 0, 0, 255}, 3, 1, 1, 1},
        {"alpha 64 is transparent", 1, 1, {64}, 1, 1, 1, 0},
        {"alpha 65 is opaque", 1, 1, {65}, 1, 1, 1, 1},
        {"a block larger than the image", 5, 3, std::vector<uint8_t>(15, 255), 26, 1, 1, 1},
        {"all transparent: size kept, no cells", 7, 5, std::vector<uint8_t>(35, 0), 2, 4, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> rgba;
        for (uint8_t a : c.alpha) {
            // One colour throughout, so that alpha alone decides which blocks become cells.
            rgba.insert(rgba.end(), {200, 30, 30, a});
        }
        const auto picture = PixelUtils::pixelScan2(rgbaImage(c.w, c.h, rgba), 50, c.blockSize);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->getImageWidth(), c.columns);
        EXPECT_EQ(picture->getImageHeight(), c.rows);
        EXPECT_EQ(cellCount(*picture), c.cells);
        // Without cells the map has no entries at all, not a colour with an empty list.
        if (c.cells == 0) {
            EXPECT_TRUE(picture->getDataMap().empty());
            EXPECT_EQ(model::PixelMap(*picture).getPixelCount(), 0);
        }
    }
}

TEST(PixelScan2, ThreeByteImagesAreOpaqueWhateverTheirBytes) {
    // The first pixel is all zero bytes and must still count as an opaque black cell.
    const auto picture = PixelUtils::pixelScan2(rgbImage(2, 1, {0, 0, 0, 10, 20, 30}), 50, 1);
    ASSERT_TRUE(picture);
    EXPECT_EQ(cellCount(*picture), 2u);
}

TEST(PixelScan2, CellsAreListedColumnByColumnFromTheTopAndCountRowsFromTheBottom) {
    // 4 x 6 pixels, block 2 -> 2 x 3 cells; the top-left block is black, the rest white.
    const auto image =
        rgbImageOf(4, 6, [](int x, int y) { return x < 2 && y < 2 ? Tintel(0, 0, 0) : Tintel(255, 255, 255); });
    const auto picture = PixelUtils::pixelScan2(image, 50, 2);
    ASSERT_TRUE(picture);
    // Cell rows count upwards: the top block of three rows has row 2, not 0. Vectors compare in
    // order, so the white list also fixes the sequence: the rest of column 0 downwards, then
    // column 1 downwards.
    EXPECT_EQ(cellsOf(*picture, Tintel(0, 0, 0)), (std::vector<CellPos>{{0, 2}}));
    EXPECT_EQ(cellsOf(*picture, Tintel(255, 255, 255)), (std::vector<CellPos>{{0, 1}, {0, 0}, {1, 2}, {1, 1}, {1, 0}}));
}

TEST(PixelScan2, EqualCountsInABlockGoToTheSmallerColour) {
    // Two red and two blue pixels share the only block. Blue is the smaller colour because its red
    // value is 0 against 255.
    const auto image = rgbImageOf(2, 2, [](int x, int) { return x == 0 ? Tintel(255, 0, 0) : Tintel(0, 0, 255); });
    const auto picture = PixelUtils::pixelScan2(image, 50, 2);
    ASSERT_TRUE(picture);
    // Red wins no cell, so it must not appear in the picture either.
    EXPECT_EQ(colorsOf(*picture), (std::vector<Tintel>{Tintel(0, 0, 255)}));
}

TEST(PixelScan2, RefusesAnEmptyPaletteOrBlock) {
    const auto image = rgbImage(1, 1, {1, 2, 3});
    LogCapture log;
    // Bad arguments give a null picture and one logged error per call, unlike the empty image in
    // the next test.
    EXPECT_FALSE(PixelUtils::pixelScan2(image, 0, 1));
    EXPECT_FALSE(PixelUtils::pixelScan2(image, 50, 0));
    EXPECT_EQ(log.errorCount(), 2u);
}

TEST(PixelScan2, AnEmptyImageGivesAnEmptyPicture) {
    const engine::Image empty;
    const auto picture = PixelUtils::pixelScan2(empty, 50, 3);
    // An image without pixels is valid input: the result is a picture of width 0, not null.
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->getImageWidth(), 0);
    EXPECT_TRUE(picture->getDataMap().empty());
}

// --- palette -------------------------------------------------------------------------------------------------------

TEST(PixelScan2, ColoursThatDifferInTheLowThreeBitsBecomeTheirWeightedAverage) {
    // Only two colours, far fewer than the limit: the forced levels still merge them.
    const auto picture =
        PixelUtils::pixelScan2(runsImage(5, {{Tintel(100, 100, 100), 10}, {Tintel(103, 101, 102), 30}}), 50, 1);
    ASSERT_TRUE(picture);
    // (100*10 + 103*30) / 40 = 102.25, (1000 + 3030) / 40 = 100.75, (1000 + 3060) / 40 = 101.5, truncated.
    EXPECT_EQ(colorsOf(*picture), (std::vector<Tintel>{Tintel(102, 100, 101)}));
    // Merging changes the colours only; all 10 + 30 pixels keep their cells.
    EXPECT_EQ(cellCount(*picture), 40u);
}

TEST(PixelScan2, OneColourLeftIsTheAverageOfAllPixels) {
    // A limit of 1 merges black and white although they differ in the highest bit: 255 * 8 / 16 =
    // 127.5, truncated to 127.
    const auto picture = PixelUtils::pixelScan2(runsImage(4, {{Tintel(0, 0, 0), 8}, {Tintel(255, 255, 255), 8}}), 1, 1);
    ASSERT_TRUE(picture);
    EXPECT_EQ(colorsOf(*picture), (std::vector<Tintel>{Tintel(127, 127, 127)}));
}

TEST(PixelScan2, LeastPopulatedColoursMergeFirst) {
    // Three far-apart colours, two allowed: the 6-pixel one goes into its parent first and ends as the average of
    // its box with nothing else; the 7-pixel and 9-pixel ones share no box with it, so merging climbs until the
    // 6-pixel colour joins the nearest by tree, the black one.
    const auto picture = PixelUtils::pixelScan2(
        runsImage(4, {{Tintel(0, 0, 0), 9}, {Tintel(8, 0, 0), 6}, {Tintel(255, 255, 255), 7}}), 2, 1);
    // Black and (8,0,0) differ in bit 3, above the three forced levels, so it is the limit of 2
    // that joins them. With 6 pixels or more in each colour, the replacement of small colours
    // plays no part here.
    ASSERT_TRUE(picture);
    // (0*9 + 8*6) / 15 = 3.
    EXPECT_EQ(colorsOf(*picture), (std::vector<Tintel>{Tintel(3, 0, 0), Tintel(255, 255, 255)}));
}

TEST(PixelScan2, SmallColoursTakeTheNearestLargeColourWithinTheThreshold) {
    // Its 20 pixels make it a large colour, one that small colours may be replaced by.
    const Tintel big(100, 100, 100);
    // Small colours at truncated distances 799 and 800 from the big one, in boxes of their own.
    Tintel at799, at800;
    bool found799 = false, found800 = false;
    // The distance weights depend on the mean red, so suitable colours are searched for rather
    // than written down. The flags keep the first hit for each distance.
    for (int dr = -24; dr <= 24 && !(found799 && found800); ++dr) {
        for (int db = -24; db <= 24; ++db) {
            for (int dg = -14; dg <= 14; ++dg) {
                const Tintel c(static_cast<uint8_t>(100 + dr), static_cast<uint8_t>(100 + dg),
                               static_cast<uint8_t>(100 + db));
                // A colour with the same upper five bits in all channels would be merged with the
                // big one by the forced levels, before any replacement could be tested.
                if ((c.r >> 3) == (big.r >> 3) && (c.g >> 3) == (big.g >> 3) && (c.b >> 3) == (big.b >> 3)) {
                    continue;
                }
                // The cast drops the fraction, so 799.9 still counts as 799.
                const auto d = static_cast<long long>(PixelUtils::colorDistance(c, big));
                if (d == 799 && !found799) {
                    at799 = c;
                    found799 = true;
                } else if (d == 800 && !found800) {
                    at800 = c;
                    found800 = true;
                }
            }
        }
    }
    ASSERT_TRUE(found799 && found800);
    // Its distance from the big colour is about 129000, far over 800, so only its count of a
    // single pixel can get it replaced.
    const Tintel far(0, 0, 255);
    struct Case {
        const char* what;
        Tintel small;
        int pixels;
        bool replaced;
    };
    const Case cases[] = {
        {"3 pixels at 799", at799, 3, true},       {"3 pixels at 800", at800, 3, false},
        {"5 pixels at 799", at799, 5, true},       {"6 pixels are no small colour", at799, 6, false},
        {"1 pixel at any distance", far, 1, true}, {"2 pixels far away", far, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        const auto picture = PixelUtils::pixelScan2(runsImage(6, {{big, 20}, {c.small, c.pixels}}), 50, 1);
        ASSERT_TRUE(picture);
        if (c.replaced) {
            // The big colour must stay exactly as it was: replaced pixels take it over without
            // entering its average.
            EXPECT_EQ(colorsOf(*picture), (std::vector<Tintel>{big}));
            EXPECT_EQ(cellsOf(*picture, big).size(), size_t(20 + c.pixels));
            EXPECT_TRUE(logged(log, "One Pixel Color Removed : 1."));
        } else {
            EXPECT_EQ(picture->getDataMap().size(), 2u);
            EXPECT_EQ(cellsOf(*picture, c.small).size(), size_t(c.pixels));
            EXPECT_FALSE(logged(log, "One Pixel Color Removed : 1."));
        }
    }
}

TEST(PixelScan2, SmallColoursNeverReplaceEachOther) {
    LogCapture log;
    // Counts of 1, 5 and 4 are all small, so there is no large colour to move to. Even the single
    // pixel keeps its colour.
    const auto picture = PixelUtils::pixelScan2(
        runsImage(3, {{Tintel(10, 10, 10), 1}, {Tintel(200, 10, 10), 5}, {Tintel(10, 200, 10), 4}}), 50, 1);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->getDataMap().size(), 3u);
    EXPECT_FALSE(log.contains("One Pixel Color Removed"));
}

// --- octree operations ---------------------------------------------------------------------------------------------

TEST(OctTree, LeavesHoldTheirColourAndParentsCountTheirChildren) {
    // The first two colours differ only in the lowest blue bit, so their paths part at the last
    // step, below a level-1 node.
    const std::vector<PixelCountInfo> counts = {{Tintel(0, 0, 0), 3}, {Tintel(0, 0, 1), 4}, {Tintel(255, 0, 0), 2}};
    const auto root = PixelUtils::createOctTree(counts);
    EXPECT_EQ(root->level, 8);
    EXPECT_EQ(root->childCount, 2);  // red bit 7 splits them
    // Inner nodes hold no pixels of their own until leaves are merged into them.
    EXPECT_EQ(root->pixelCount, 0);
    // Slot 0 at every level down to the shared level-1 node of (0,0,0) and (0,0,1).
    const OctTreeNode* node = root.get();
    while (node->level > 1) {
        node = node->children[0];
        ASSERT_TRUE(node);
    }
    EXPECT_EQ(node->childCount, 2);
    ASSERT_TRUE(node->children[0] && node->children[1]);
    EXPECT_EQ(node->children[1]->pixelCount, 4);
    // The sums are weighted by the count: 4 pixels with blue 1 give 4, and 4 / 4 brings back the
    // colour.
    EXPECT_EQ(node->children[1]->sumB, 4);
    EXPECT_EQ(node->children[1]->averageColor(), Tintel(0, 0, 1));
    EXPECT_TRUE(root->children[4]);  // red's bit 7 gives slot 4
}

TEST(OctTree, MergingReportsWhetherTheParentAlreadyWasAColour) {
    const auto root = PixelUtils::createOctTree({{Tintel(0, 0, 0), 3}, {Tintel(0, 0, 1), 5}});
    OctTreeNode* level1 = root.get();
    while (level1->level > 1) {
        level1 = level1->children[0];
    }
    // The parent held no pixels yet, so the colour only moves up and the number of colours stays
    // the same.
    EXPECT_FALSE(PixelUtils::mergeOctTreeLeafToParent(level1->children[0]));
    EXPECT_EQ(level1->childCount, 1);
    EXPECT_EQ(level1->children[0], nullptr);
    // Now the parent already holds 3 pixels: two colours become one, and the result tells this
    // case from the first.
    EXPECT_TRUE(PixelUtils::mergeOctTreeLeafToParent(level1->children[1]));
    EXPECT_EQ(level1->childCount, 0);
    EXPECT_EQ(level1->pixelCount, 8);
    EXPECT_EQ(level1->averageColor(), Tintel(0, 0, 0));  // 5 / 8 truncates
    // The root has no parent to merge into, which is reported as false.
    EXPECT_FALSE(PixelUtils::mergeOctTreeLeafToParent(root.get()));
}

TEST(OctTree, HeapFrontIsTheLowestLevelWithTheFewestPixels) {
    {
        const auto root =
            PixelUtils::createOctTree({{Tintel(0, 0, 0), 2}, {Tintel(90, 0, 0), 1}, {Tintel(200, 0, 0), 1}});
        const auto heap = PixelUtils::makeLeafHeap(root.get());
        ASSERT_EQ(heap.size(), 3u);
        EXPECT_EQ(heap.front()->level, 0);
        EXPECT_EQ(heap.front()->pixelCount, 1);
    }
    // Popping gives non-decreasing (level, count) and pushing a parent keeps it behind every leaf.
    std::vector<PixelCountInfo> counts;
    for (int i = 0; i < 40; ++i) {
        // The counts run from 1 to 5 and repeat, so the heap has many ties, while the red value
        // keeps all 40 colours distinct.
        counts.emplace_back(Tintel(static_cast<uint8_t>(i * 6), static_cast<uint8_t>(i * 5 % 256), 7), 1 + (i * 7) % 5);
    }
    const auto root = PixelUtils::createOctTree(counts);
    auto heap = PixelUtils::makeLeafHeap(root.get());
    // Zero pixels at level 1 shows that level ranks before count: by count alone this node would
    // come out first. The heap holds plain pointers, so the node must outlive its use there.
    auto extra = std::make_unique<OctTreeNode>(1);
    extra->pixelCount = 0;
    heap.push_back(extra.get());
    PixelUtils::pushHeap(heap);
    std::pair<int, int> previous{-1, -1};
    while (!heap.empty()) {
        // popHeap moves the front element to the back and leaves it in the vector; the caller
        // takes it off.
        PixelUtils::popHeap(heap);
        const OctTreeNode* n = heap.back();
        heap.pop_back();
        const std::pair<int, int> key{n->level, n->pixelCount};
        // Pairs compare the level first and the count second, the same ranking as the heap.
        EXPECT_LE(previous, key);
        previous = key;
    }
    // The last element popped is the level-1 node.
    EXPECT_EQ(previous.first, 1);
}

TEST(OctTree, MappingEndsAtTheDeepestNodeAndFollowsReplacements) {
    const std::vector<PixelCountInfo> counts = {
        {Tintel(10, 10, 10), 30}, {Tintel(12, 13, 14), 10}, {Tintel(250, 0, 0), 1}};
    const auto root = PixelUtils::createOctTree(counts);
    auto heap = PixelUtils::makeLeafHeap(root.get());
    PixelUtils::ReplacementMap replacements;
    LogCapture log;
    PixelUtils::shrinkColorInOctTree(heap, replacements, 3, 50, 3);
    // The two dark colours share a box (all their channels are in 8 to 15) and become one. The
    // replaced red stays in the heap; only the replacement map says that it gives way.
    EXPECT_EQ(heap.size(), 2u);
    EXPECT_EQ(replacements.size(), 1u);  // the single red pixel
    EXPECT_TRUE(logged(log, "One Pixel Color Removed : 1."));
    const auto mapping = PixelUtils::colorMappingInOctTree(root.get(), replacements, counts);
    // (300 + 120) / 40 = 10, (300 + 130) / 40 = 10, (300 + 140) / 40 = 11.
    const Tintel merged(10, 10, 11);
    EXPECT_EQ(mapping.at(Tintel(10, 10, 10)), merged);
    EXPECT_EQ(mapping.at(Tintel(12, 13, 14)), merged);
    // Red follows its replacement to the merged colour. Its pixel is not averaged in, or the red
    // value would be (300 + 120 + 250) / 41 = 16.
    EXPECT_EQ(mapping.at(Tintel(250, 0, 0)), merged);
}

TEST(OctTree, ColourDistanceWeighsRedAndBlueByTheMeanRed) {
    // Differences are squared and no root is taken: green weighs 4, so 4 * 10 * 10 = 400.
    EXPECT_DOUBLE_EQ(PixelUtils::colorDistance(Tintel(0, 0, 0), Tintel(0, 10, 0)), 400.0);
    // The mean red is 5 here and raises the weight of red; in the next check it is 0, which gives
    // blue its highest weight.
    EXPECT_DOUBLE_EQ(PixelUtils::colorDistance(Tintel(0, 0, 0), Tintel(10, 0, 0)), (2 + 5 / 256.0) * 100);
    EXPECT_DOUBLE_EQ(PixelUtils::colorDistance(Tintel(0, 0, 0), Tintel(0, 0, 10)), (2 + 255 / 256.0) * 100);
    EXPECT_DOUBLE_EQ(PixelUtils::colorDistance(Tintel(9, 80, 3), Tintel(200, 1, 77)),
                     PixelUtils::colorDistance(Tintel(200, 1, 77), Tintel(9, 80, 3)));
}

// --- shipped-picture generator -------------------------------------------------------------------------------------

TEST(GeneratePixelData, ConvertsEveryPresentPictureIntoTheWritableFolder) {
    TempDir dir;
    auto* files = engine::FileUtils::getInstance();
    // The instance is shared by the whole process, so the old folder is kept and set again before
    // the results are checked.
    const std::string previousWritable = files->getWritablePath();
    files->setWritablePath(dir.file("writable"));
    const std::string input = dir.file("art/Animals_0");
    ASSERT_TRUE(engine::FileUtils::createDirectory(input));
    // 24 distinct colours, more than the 20 the generator allows, so the expected files also
    // depend on merging.
    const auto pic = rgbImageOf(
        6, 4, [](int x, int y) { return Tintel(static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 60), 90); });
    // pic_02 is left out on purpose: a missing number is passed over without an error, and pic_03
    // after it is still converted.
    ASSERT_TRUE(pic.saveToFile(input + "/pic_01.png"));
    ASSERT_TRUE(pic.saveToFile(input + "/pic_03.png"));
    testsupport::writeFile(input + "/pic_04.png", "not an image");

    int result = 0;
    {
        LogCapture log;
        result = PixelUtils::generatePixelData(input + "/");
        EXPECT_EQ(log.errorCount(), 1u);  // the damaged pic_04
    }
    files->setWritablePath(previousWritable);
    // Counts converted pictures only, neither the missing nor the damaged one.
    EXPECT_EQ(result, 2);
    const std::string out = dir.file("writable/pictureData/Animals_0/");
    // The generated files must equal a conversion with at most 20 colours and one pixel per cell.
    const auto expected = PixelUtils::pixelScan2(pic, 20, 1);
    for (const char* name : {"pic_01", "pic_03"}) {
        EXPECT_EQ(testsupport::readFile(out + name + ".qm1"), PixelImage::serialize(*expected)) << name;
        EXPECT_EQ(testsupport::readFile(out + name + ".qm2"), model::PixelMap::serialize(model::PixelMap(*expected)));
    }
    EXPECT_FALSE(files->isFileExist(out + "pic_02.qm1"));
    EXPECT_FALSE(files->isFileExist(out + "pic_04.qm1"));
}

TEST(GeneratePixelData, AllShippedFoldersAreFoundThroughTheSearchPaths) {
    TempDir dir;
    auto* files = engine::FileUtils::getInstance();
    const std::string previousWritable = files->getWritablePath();
    const std::vector<std::string> previousPaths = files->getSearchPaths();
    files->setWritablePath(dir.file("writable"));
    // The temporary folder becomes the only search path, so the pictures can be found only by
    // their path below it.
    files->setSearchPaths({dir.file("res")});
    const auto pic = rgbImageOf(
        3, 2, [](int x, int y) { return Tintel(static_cast<uint8_t>(x * 90), 10, static_cast<uint8_t>(y * 200)); });
    for (const char* folder : {"Food_0", "Games_0"}) {
        const std::string path = dir.file("res/game/picture/") + folder;
        ASSERT_TRUE(engine::FileUtils::createDirectory(path));
        ASSERT_TRUE(pic.saveToFile(path + "/pic_02.png"));
    }
    PixelUtils::generateAllPixelData();
    // The files are read by full path below, so the search paths are no longer needed.
    files->setSearchPaths(previousPaths);
    files->setWritablePath(previousWritable);
    const auto expected = PixelImage::serialize(*PixelUtils::pixelScan2(pic, 20, 1));
    EXPECT_EQ(testsupport::readFile(dir.file("writable/pictureData/Food_0/pic_02.qm1")), expected);
    EXPECT_EQ(testsupport::readFile(dir.file("writable/pictureData/Games_0/pic_02.qm1")), expected);
    EXPECT_TRUE(files->isFileExist(dir.file("writable/pictureData/Games_0/pic_02.qm2")));
    // Folders without pictures still get their (empty) output folder.
    EXPECT_TRUE(files->isDirectoryExist(dir.file("writable/pictureData/Animals_0")));
}
