/*
 * Checks the colouring state: for each cell its colour, the number it should get and the status it
 * holds, plus a running count of the cells where the two agree. Most tests start from a small
 * picture, whose palette order gives the numbers, then paint cells and compare the count, the
 * row-by-row walk or the stored text. Others feed text straight to the reader, which takes
 * versions 1 to 7 and rebuilds an old state on the shipped file when the path leads to one. Those
 * tests redirect the shared resource root for their duration and put it back afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "model/PixelImage.h"
#include "model/PixelMap.h"
#include "support/TestSupport.h"

using model::AxisComparator;
using model::CellPos;
using model::PixelImage;
using model::PixelInfo;
using model::PixelMap;
using model::Tintel;
using testsupport::LogCapture;
using testsupport::TempDir;
using namespace std::string_literals;

namespace {

// Red (number 1) on three cells, blue (number 2) on two, as a picture of 3 x 2.
std::unique_ptr<PixelImage> smallPicture() {
    // Cells are added out of row order on purpose, so a map that kept insertion order would fail
    // the walk tests. Cell (1,0) is left out, which gives the tests a position inside the grid
    // without an entry.
    auto image = std::make_unique<PixelImage>(3, 2);
    image->addPixel({255, 0, 0}, {2, 1});
    image->addPixel({255, 0, 0}, {0, 0});
    image->addPixel({255, 0, 0}, {1, 1});
    image->addPixel({0, 0, 255}, {2, 0});
    image->addPixel({0, 0, 255}, {0, 1});
    return image;
}

// Keeps the map's own iteration order and does not sort, since that order is what the callers
// check.
std::vector<CellPos> positionsOf(const PixelMap& map) {
    std::vector<CellPos> out;
    for (const auto& [pos, info] : map.getPixelStatusMap()) {
        out.push_back(pos);
    }
    return out;
}

// Counts afresh from the cells, to be held against the number the map keeps up to date itself. A
// cell with number 0 and status 0 counts as coloured here too.
int32_t countColored(const PixelMap& map) {
    int32_t n = 0;
    for (const auto& [pos, info] : map.getPixelStatusMap()) {
        n += info.status == info.number ? 1 : 0;
    }
    return n;
}

// Points the resource root at a temporary folder for one test, so "game/..." resolves there.
class ShippedFiles {
public:
    // FileUtils is one shared instance, so the old root and search paths are saved before either
    // is replaced. The search paths are emptied so that lookups depend on the temporary root.
    ShippedFiles() : previousRoot_(files()->getResourceRoot()), previousPaths_(files()->getSearchPaths()) {
        files()->setSearchPaths({});
        files()->setResourceRoot(dir_.path());
    }
    // Runs while dir_ still exists, as members are destroyed after this body, so the shared
    // instance does not keep pointing at the folder of a finished test.
    ~ShippedFiles() {
        files()->setResourceRoot(previousRoot_);
        files()->setSearchPaths(previousPaths_);
    }
    // The parent folder is made first: for "game/pictureData/Fashion/pic_01.qm2" it is the part
    // before the last slash, below the temporary root.
    void add(const std::string& name, const std::string& text) {
        const std::string path = dir_.file(name);
        engine::FileUtils::createDirectory(path.substr(0, path.rfind('/')));
        testsupport::writeFile(path, text);
    }

private:
    static engine::FileUtils* files() { return engine::FileUtils::getInstance(); }
    TempDir dir_;
    std::string previousRoot_;
    std::vector<std::string> previousPaths_;
};

}  // namespace

TEST(PixelMap, FreshMapFromPictureIsNumberedByPaletteAndWalksRowByRow) {
    // Red has three cells and blue two, so red gets number 1 and blue number 2, whatever the order
    // in which the cells were added.
    const PixelMap map(*smallPicture());
    EXPECT_EQ(map.getImageWidth(), 3);
    EXPECT_EQ(map.getImageHeight(), 2);
    EXPECT_EQ(map.getPixelCount(), 5) << "the missing cell (1,0) has no entry";
    EXPECT_TRUE(map.isAllPixelNotColored());
    EXPECT_FALSE(map.isAllTinteled());
    EXPECT_EQ(map.getCompletePercent(), 0.0f);
    // Rows come first and columns second: (2,0) stands before (0,1) although its column is larger.
    EXPECT_EQ(positionsOf(map), (std::vector<CellPos>{{0, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
    EXPECT_EQ(map.getPixelInfo({2, 1}), PixelInfo(Tintel(255, 0, 0), 1, 0));
    EXPECT_EQ(map.getPixelInfo({0, 1}), PixelInfo(Tintel(0, 0, 255), 2, 0));
    // A position without an entry gives NullInfo and status -1, whether it is a gap in the grid or
    // lies outside it. Status 0 would not do, as it means an entry that is not painted yet.
    EXPECT_EQ(map.getPixelInfo({1, 0}), PixelInfo::NullInfo);
    EXPECT_EQ(map.getTintelStatus({1, 0}), -1);
    EXPECT_EQ(map.getTintelStatus({-5, 1}), -1);
    EXPECT_FALSE(map.getPixelStatusMap().contains({1, 0}));
    EXPECT_EQ(map.getPixelStatusMap().find({2, 0})->second.number, 2);
}

TEST(PixelMap, CountFollowsSetTintelStatusSequences) {
    // Cell (0,0) has number 1; each step sets a status and gives the expected count.
    const std::vector<std::vector<std::pair<int32_t, int32_t>>> sequences = {
        {{5, 0}, {1, 1}, {0, 0}},  // wrong, right, wiped
        {{1, 1}, {5, 0}},          // right, then a wrong number over it
        {{1, 1}, {1, 1}, {0, 0}},  // the same status twice changes nothing
        {{0, 0}, {3, 0}, {4, 0}},  // wrong to another wrong
    };
    for (const auto& steps : sequences) {
        // Each sequence starts from a fresh map, so its count begins at 0.
        PixelMap map(*smallPicture());
        for (const auto& [status, count] : steps) {
            map.setTintelStatus({0, 0}, status);
            EXPECT_EQ(map.getTintelStatus({0, 0}), status);
            // The count may move only when a cell passes between right and not right. Setting 1
            // twice must add one, not two, and going from 3 to 4 on a number-1 cell must leave it
            // alone.
            EXPECT_EQ(map.getColoredPixelCount(), count) << "after setting " << status;
        }
    }
}

TEST(PixelMap, CompletionAndPercent) {
    PixelMap map(*smallPicture());
    map.setOneColorComplete(1);
    EXPECT_EQ(map.getColoredPixelCount(), 3);
    // Three of the five entries are right, which makes 60 percent. The base is the number of
    // entries, not the 3 x 2 = 6 places of the grid.
    EXPECT_FLOAT_EQ(map.getCompletePercent(), 60.0f);
    map.setOneColorComplete(2);
    EXPECT_TRUE(map.isAllTinteled());
    EXPECT_FLOAT_EQ(map.getCompletePercent(), 100.0f);
    map.clearAllColorStatus();
    EXPECT_TRUE(map.isAllPixelNotColored());
    for (const auto& [pos, info] : map.getPixelStatusMap()) {
        EXPECT_EQ(info.status, 0);
    }
}

TEST(PixelMap, SetOneColorCompleteLeavesWronglyPaintedCells) {
    PixelMap map(*smallPicture());
    // Completing number 2 fills the unpainted cell (0,1) but passes over this one, which is
    // painted with 5. The count therefore ends at 1 and not 2.
    map.setTintelStatus({2, 0}, 5);  // a number-2 cell holding 5
    map.setOneColorComplete(2);
    EXPECT_EQ(map.getTintelStatus({2, 0}), 5);
    EXPECT_EQ(map.getTintelStatus({0, 1}), 2);
    EXPECT_EQ(map.getColoredPixelCount(), 1);
    EXPECT_LT(map.getColoredPixelCount(), map.getPixelCount());
}

TEST(PixelMap, MisuseReportsAnAssertionAndKeepsTheCount) {
    PixelMap map(*smallPicture());
    map.setTintelStatus({0, 0}, 1);
    LogCapture log;
    // There is no entry at (1,0), so this must report and change nothing; it must not create a
    // cell.
    map.setTintelStatus({1, 0}, 1);
    EXPECT_TRUE(log.contains("PixelMap.cpp"));
    EXPECT_TRUE(log.contains("setTintelStatus"));
    // (0,0) is already taken. Number and status are both 7, so a cell accepted by mistake would
    // raise the coloured count as well as the cell count.
    EXPECT_FALSE(map.addPixelInfo(0, 0, 1, 2, 3, 7, 7));
    EXPECT_TRUE(log.contains("addPixelInfo"));
    EXPECT_EQ(log.errorCount(), 2u);
    EXPECT_EQ(map.getPixelCount(), 5);
    EXPECT_EQ(map.getColoredPixelCount(), 1);
    EXPECT_EQ(map.getPixelInfo({0, 0}), PixelInfo(Tintel(255, 0, 0), 1, 1));
}

TEST(PixelMap, LookupAgreesWithOrderForAnyInsertionOrderAndSize) {
    // 3 x 3 keeps the dense index; the huge size and the negative one fall back to searching.
    for (const auto& [w, h] : {std::pair{3, 3}, std::pair{100000, 100000}, std::pair{-3, 3}}) {
        PixelMap map(w, h);
        // Three of these positions lie outside the 3 x 3 grid. With a plain y * 3 + x index,
        // (7,-2) would give 1, the same as (1,0), so the range has to be checked before the index
        // is used.
        const std::vector<CellPos> order = {{2, 2}, {0, 0}, {1, 2}, {-1, 0}, {2, 0}, {0, 5}, {1, 0}, {7, -2}};
        int32_t number = 0;
        for (const CellPos& p : order) {
            ++number;
            // Odd numbers get their own value as status and even ones get 0, so of the eight cells
            // numbers 1, 3, 5 and 7 are coloured. That is the 4 expected below.
            ASSERT_TRUE(map.addPixelInfo(p.x, p.y, 1, 2, 3, number, number % 2 ? number : 0));
        }
        std::vector<CellPos> sorted = order;
        std::sort(sorted.begin(), sorted.end(), AxisComparator{});
        EXPECT_EQ(positionsOf(map), sorted) << w;
        number = 0;
        for (const CellPos& p : order) {
            ++number;
            EXPECT_EQ(map.getPixelInfo(p).number, number) << p.x << "," << p.y << " in " << w;
        }
        // (1,1) lies inside the small grid but was never added, so both ways of looking up must
        // report it as absent.
        EXPECT_EQ(map.getTintelStatus({1, 1}), -1);
        EXPECT_EQ(map.getColoredPixelCount(), 4);
    }
}

TEST(PixelMap, SerializesVersion7InRowOrder) {
    PixelMap map(*smallPicture());
    map.setTintelStatus({2, 0}, 2);
    // 7 is a wrong paint on a number-2 cell. It is stored as it is, since the last field holds the
    // status and not just a coloured flag.
    map.setTintelStatus({0, 1}, 7);
    EXPECT_EQ(PixelMap::serialize(map),
              "ver7\n3\n2\n(0,0),(255,0,0),1,0\n(2,0),(0,0,255),2,2\n(0,1),(0,0,255),2,7\n(1,1),(255,0,0),1,0\n"
              "(2,1),(255,0,0),1,0");
}

TEST(PixelMap, RoundTripThroughFileKeepsCellsAndCount) {
    TempDir dir;
    PixelImage image(100, 100);
    for (int i = 0; i < 10000; ++i) {
        image.addPixel({uint8_t(i % 20), 0, uint8_t(i % 3)}, {i % 100, i / 100});
    }
    PixelMap map(image);
    for (int i = 0; i < 10000; i += 3) {
        // Statuses run from 0 to 6 while the colours have 60 numbers, so the file holds unpainted,
        // right and wrong cells side by side.
        map.setTintelStatus({i % 100, i / 100}, i % 7);
    }
    const std::string path = dir.file("pic_01.qm2");
    ASSERT_TRUE(PixelMap::serializeToFile(map, path));
    const auto back = PixelMap::deserializeFromFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getColoredPixelCount(), map.getColoredPixelCount());
    // The first comparison would miss a count that was wrong in the same way on both sides; this
    // one checks it against the cells.
    EXPECT_EQ(back->getColoredPixelCount(), countColored(map));
    ASSERT_EQ(back->getPixelCount(), map.getPixelCount());
    EXPECT_TRUE(
        std::equal(map.getPixelStatusMap().begin(), map.getPixelStatusMap().end(), back->getPixelStatusMap().begin()));
    EXPECT_EQ(PixelMap::serialize(*back), testsupport::readFile(path));
}

TEST(PixelMap, Version1LastFieldOnlySaysWhetherTheCellIsColoured) {
    // Text without a "ver" line is read as version 1 and starts with the width. The field is 9 in
    // the last cell, whose number is 3, and the status becomes 3: a value other than 0 stands for
    // the cell's own number.
    const auto map = PixelMap::deserialize("2\n1\n(0,0),(10,20,30),4,1\n(1,0),(10,20,30),4,0\n(0,1),(1,1,1),3,9",
                                           "pictureData/Fashion/pic_01.qm2");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->getImageWidth(), 2);
    EXPECT_EQ(map->getImageHeight(), 1);
    EXPECT_EQ(map->getPixelInfo({0, 0}), PixelInfo(Tintel(10, 20, 30), 4, 4));
    EXPECT_EQ(map->getPixelInfo({1, 0}), PixelInfo(Tintel(10, 20, 30), 4, 0));
    EXPECT_EQ(map->getPixelInfo({0, 1}), PixelInfo(Tintel(1, 1, 1), 3, 3));
    EXPECT_EQ(map->getColoredPixelCount(), 2);
}

TEST(PixelMap, OldVersionIsUpgradedAgainstTheShippedFile) {
    ShippedFiles shipped;
    // Shipped now: (0,0) renumbered to 2, (1,0) unchanged, (0,1) new; the old file's (5,5) is gone.
    shipped.add("game/pictureData/Fashion/pic_01.qm2",
                "ver7\n2\n2\n(0,0),(9,9,9),2,0\n(1,0),(1,1,1),1,0\n(0,1),(9,9,9),2,0\n(1,1),(1,1,1),1,0");
    TempDir writable;
    // The path does not lie in the shared writable folder, so the part from "pictureData" on is
    // enough to find the shipped file added above.
    const std::string path = writable.file("pictureData/Fashion/pic_01.qm2");
    const std::string old = "ver3\n2\n2\n(0,0),(5,5,5),1,1\n(1,0),(1,1,1),1,3\n(1,1),(1,1,1),1,0\n(5,5),(1,1,1),1,1";
    // Nothing is stored at path yet. deserialize takes the cells from the text and needs the path
    // just to find the shipped counterpart.
    const auto map = PixelMap::deserialize(old, path);
    ASSERT_TRUE(map);
    // The shipped file decides which cells exist, with their colours and numbers; the old state
    // adds only whether a cell was painted right.
    EXPECT_EQ(positionsOf(*map), (std::vector<CellPos>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    EXPECT_EQ(map->getPixelInfo({0, 0}), PixelInfo(Tintel(9, 9, 9), 2, 2)) << "coloured stays coloured";
    EXPECT_EQ(map->getPixelInfo({1, 0}), PixelInfo(Tintel(1, 1, 1), 1, 0)) << "wrong paint is dropped";
    EXPECT_EQ(map->getPixelInfo({0, 1}), PixelInfo(Tintel(9, 9, 9), 2, 2)) << "a new cell comes coloured";
    EXPECT_EQ(map->getPixelInfo({1, 1}), PixelInfo(Tintel(1, 1, 1), 1, 0));
    EXPECT_EQ(map->getColoredPixelCount(), 2);

    // Through the file reader too, which passes the path on.
    engine::FileUtils::createDirectory(writable.file("pictureData/Fashion"));
    testsupport::writeFile(path, old);
    const auto fromFile = PixelMap::deserializeFromFile(path);
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(PixelMap::serialize(*fromFile), PixelMap::serialize(*map));
}

TEST(PixelMap, UpgradeKeepsTheMapWhenThereIsNothingToUpgradeAgainst) {
    ShippedFiles shipped;
    shipped.add("game/pictureData/Fashion/pic_02.qm2", "ver7\n1\n1\n(0,0),(9,9,9),1,0");
    // Cell (1,0) holds the wrong paint 4, which an upgrade would drop. Finding it again in the
    // expected text shows that the cells were left as read and just the version line changed.
    const std::string old = "ver5\n2\n1\n(0,0),(1,1,1),1,1\n(1,0),(1,1,1),1,4";
    const std::string expected = "ver7\n2\n1\n(0,0),(1,1,1),1,1\n(1,0),(1,1,1),1,4";
    for (const char* path : {
             "pictureData/Import/pic_1.qm2",         // imports have no shipped counterpart
             "/w/pictureData/Import/pic_2.qm2",      // even when a shipped file of that name would exist
             "game/pictureData/Fashion/pic_02.qm2",  // the shipped file itself
             "/w/pictureData/Fashion/pic_77.qm2",    // no shipped file
             "/w/elsewhere/pic_02.qm2",              // no "pictureData" in the path
         }) {
        const auto map = PixelMap::deserialize(old, path);
        ASSERT_TRUE(map) << path;
        EXPECT_EQ(PixelMap::serialize(*map), expected) << path;
        EXPECT_EQ(map->getColoredPixelCount(), 1) << path;
    }
    // Version 7 is never upgraded.
    const auto current = PixelMap::deserialize("ver7\n2\n1\n(0,0),(1,1,1),1,1", "/w/pictureData/Fashion/pic_02.qm2");
    // The path does lead to the shipped pic_02, whose cell is (9,9,9). Keeping (1,1,1) shows that
    // the version decides before the shipped file matters.
    ASSERT_TRUE(current);
    EXPECT_EQ(current->getPixelInfo({0, 0}), PixelInfo(Tintel(1, 1, 1), 1, 1));
}

TEST(PixelMap, UnknownVersionsAndShortTextsGiveNoMap) {
    // These texts have enough lines and fail on the version alone, which gives null without a
    // logged error. Too short a text, as in the loop below, is reported as an assertion.
    for (const char* text : {"ver8\n1\n1\n(0,0),(1,1,1),1,1", "ver0\n1\n1\n(0,0),(1,1,1),1,1",
                             "ver-2\n1\n1\n(0,0),(1,1,1),1,1", "verx\n1\n1\n(0,0),(1,1,1),1,1"}) {
        LogCapture log;
        EXPECT_EQ(PixelMap::deserialize(text, "pictureData/Import/pic_1.qm2"), nullptr) << text;
        EXPECT_EQ(log.errorCount(), 0u) << "an unknown version is an expected failure: " << text;
    }
    // Without a version line three lines are needed, and with one four: "ver7\n2\n1" lacks the
    // first cell line, though that line may be empty.
    for (const char* text : {"", "2", "2\n1", "ver7", "ver7\n2\n1", "ver3\n2\n1"}) {
        LogCapture log;
        EXPECT_EQ(PixelMap::deserialize(text, "pictureData/Import/pic_1.qm2"), nullptr) << text;
        EXPECT_TRUE(log.contains("PixelMap.cpp")) << text;
        EXPECT_TRUE(log.contains("deserialize")) << text;
    }
}

TEST(PixelMap, DamagedTextsNeverCrash) {
    struct Case {
        std::string text;
        int32_t cells;
        int32_t colored;
    };
    // Damage costs the cell line it is in, not the whole map. Positions outside the grid are kept,
    // and channels keep their low byte, so (300,-1,256) is taken as (44,255,0). 9999999999 less
    // twice 2 to the power 32 leaves 1410065407 as the column.
    const Case cases[] = {
        {"ver7\n2\n2\n", 0, 0},
        {"ver7\n2\n2\n(0,0),(1,1,1),1,1\n(0,0),(2,2,2),2,2", 1, 1},   // duplicate: first kept
        {"ver7\n2\n2\n(0,0),(1,1,1),1\n(1,0),(1,1,1),1,", 0, 0},      // short lines
        {"ver7\n2\n2\n(0,0)(1,1,1),1,1\n[1,0],(1,1,1),1,1", 0, 0},    // broken punctuation
        {"ver7\n2\n2\n(0,0),(1,1,1),1,1trailing\r\n\n\n", 1, 1},      // trailing rubbish and blank lines
        {"ver7\n4\n4\n(-1,-1),(300,-1,256),1,1", 1, 1},               // outside the grid, wrapped bytes
        {"ver7\n1\n1\n(9999999999,0),(1,1,1),1,1", 1, 1},             // wraps like a 32-bit int
        {"ver7 \n  2\n2x\n ( 0, 0),( 1, 1, 1), 2, 2", 0, 0},          // "( 0" is not "(%d"
        {"ver7\n2\n2\n(0,0),(1,1,1),0,0", 1, 1},                      // number 0 counts as coloured
        {"ver7\n2\n2\n(0,0),(1,1,1),1,1\0(1,0),(1,1,1),1,1"s, 1, 1},  // a NUL inside a line is rubbish too
    };
    for (const Case& c : cases) {
        LogCapture log;
        const auto map = PixelMap::deserialize(c.text, "pictureData/Import/pic_1.qm2");
        ASSERT_TRUE(map) << c.text;
        EXPECT_EQ(map->getPixelCount(), c.cells) << c.text;
        EXPECT_EQ(map->getColoredPixelCount(), c.colored) << c.text;
        // The count must agree with the cells for damaged input too, above all where a duplicate
        // was dropped or a cell has number 0.
        EXPECT_EQ(countColored(*map), map->getColoredPixelCount()) << c.text;
    }
}

TEST(PixelMap, NumberZeroCellsKeepTheCountRight) {
    PixelMap map(2, 1);
    // Number and status are both 0, so this cell counts as coloured from the moment it is added.
    map.addPixelInfo(0, 0, 1, 1, 1, 0, 0);
    map.addPixelInfo(1, 0, 1, 1, 1, 1, 0);
    EXPECT_EQ(map.getColoredPixelCount(), 1);
    // The cell already matches, so completing number 0 must not count it a second time.
    map.setOneColorComplete(0);
    EXPECT_EQ(map.getColoredPixelCount(), 1);
    map.setTintelStatus({1, 0}, 1);
    // Before this call both cells are right and the count is 2. Clearing sets the statuses to 0,
    // which still matches number 0, so resetting the count to plain 0 would lose that cell.
    map.clearAllColorStatus();
    EXPECT_EQ(map.getColoredPixelCount(), countColored(map));
    EXPECT_EQ(map.getColoredPixelCount(), 1);
}

TEST(PixelMap, UnwritableFileIsAnErrorWithItsReasonAndWritesNothing) {
    TempDir dir;
    const std::string path = dir.file("pic.qm2");
    testsupport::writeFile(path, "old progress");
    const PixelMap map(*smallPicture());
    LogCapture log;
    EXPECT_FALSE(PixelMap::serializeToFile(map, dir.file("missing/pic.qm2")));
    EXPECT_TRUE(log.contains("serializeToFile"));
    EXPECT_TRUE(log.contains("No such file or directory"));
    EXPECT_FALSE(log.contains("PixelMap.cpp")) << "a failed write is not an assertion report";
    // The text of this map would be three lines, the version and the two sizes, one fewer than the
    // reader needs. The refusal has to come before the old progress is overwritten.
    EXPECT_FALSE(PixelMap::serializeToFile(PixelMap(3, 3), path));
    EXPECT_TRUE(log.contains("no cells"));
    EXPECT_EQ(testsupport::readFile(path), "old progress") << "a map its reader would refuse is not written";
    EXPECT_TRUE(PixelMap::serializeToFile(map, path));
    EXPECT_EQ(testsupport::readFile(path), PixelMap::serialize(map));
}

TEST(PixelMap, CellLinesInAnyOrderLoadAlikeAndOnlyGameSizesAreTaken) {
    PixelImage image(100, 100);
    for (int i = 0; i < 10000; ++i) {
        image.addPixel({uint8_t(i % 7), 0, 0}, {i % 100, i / 100});
    }
    PixelMap map(image);
    for (int i = 0; i < 10000; i += 5) {
        // Number 1 belongs to the colour with i % 7 equal to 0: four colours tie at 1,429 cells
        // and the smallest wins. Of the 2,000 cells painted here, the 286 where i is a multiple of
        // 35 are right, so the count compared below is a mix.
        map.setTintelStatus({i % 100, i / 100}, 1);
    }
    const std::string text = PixelMap::serialize(map);
    // The same cells with the lines reversed: once a quadratic load, now one sort.
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    // The text has no newline at its end, so the loop stops before the last cell line and it is
    // added here.
    lines.push_back(text.substr(start));
    std::string reversed = lines[0] + "\n" + lines[1] + "\n" + lines[2];
    for (size_t i = lines.size(); i-- > 3;) {
        reversed += "\n" + lines[i];
    }
    const auto back = PixelMap::deserialize(reversed, "pictureData/Import/pic_1.qm2");
    ASSERT_TRUE(back);
    // Writing follows row order again, so the order of the lines read leaves no trace in the text.
    EXPECT_EQ(PixelMap::serialize(*back), text);
    EXPECT_EQ(back->getColoredPixelCount(), map.getColoredPixelCount());

    // The last text repeats cell (0,0), which would be dropped as a duplicate and leave 10,000
    // cells. It is refused all the same, so the limit applies to the lines and not to the cells
    // that remain.
    for (const std::string& bad :
         {std::string("ver7\n101\n1\n(0,0),(1,1,1),1,1"), std::string("ver7\n0\n5\n(0,0),(1,1,1),1,1"),
          std::string("ver7\n-4\n-4\n(0,0),(1,1,1),1,1"),
          std::string("99999999\n99999999\n(0,0),(1,1,1),1,1"),  // version 1
          text + "\n(0,0),(1,1,1),1,1"}) {                       // 10,001 cell lines
        LogCapture log;
        EXPECT_EQ(PixelMap::deserialize(bad, "pictureData/Import/pic_1.qm2"), nullptr) << bad.substr(0, 24);
        EXPECT_EQ(log.errorCount(), 1u) << bad.substr(0, 24);
        EXPECT_TRUE(log.contains("not a colouring state the game makes")) << bad.substr(0, 24);
    }
}
