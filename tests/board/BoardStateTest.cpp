/*
 * Checks how a board is built from a picture and a colouring state, and how taps, drags, brush
 * fills, searches and pan limits behave on it. Many tests draw a tiny picture as text, let
 * makeBoard turn it into a BoardState, pick a pen or the brush, then call beginTouch before a tap
 * or drag. Results come back through the state's getters and through a BoardChanges that gathers
 * entries until clear() is called, so the place of a clear decides what later expectations see.
 * Use counters sit in the save data, which the fixture makes anew for each test.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "BoardTestSupport.h"
#include "board/CellKey.h"

using board::BoardChanges;
using board::BoardState;
using board::CellChangeKind;
using boardtest::centre;
using boardtest::Drawing;
using boardtest::makeBoard;
using boardtest::numberOf;

namespace {

class BoardStateTest : public boardtest::BoardTest {};

// --- building ----------------------------------------------------------------------------------------------------

TEST_F(BoardStateTest, LoadedStatesShowAsTheirOpacityCountAndTag) {
    // A: 4 cells (number 1), B: 2 (number 2), C: 1 (number 3).
    const Drawing drawing{{"AAAABBC"}};
    // The second value is the number painted on the cell, right or wrong: (0, 0) and (4, 0) carry
    // their own number, (1, 0) is an A painted 2 and (6, 0) a C painted 1.
    auto state = makeBoard(drawing, {{{0, 0}, 1}, {{1, 0}, 2}, {{4, 0}, 2}, {{6, 0}, 1}});
    ASSERT_TRUE(state);
    ASSERT_EQ(numberOf(*state, 'A'), 1);
    ASSERT_EQ(numberOf(*state, 'C'), 3);
    struct Case {
        int x;
        uint8_t opacity;
        uint8_t tag;
        char shownColour;  // the drawing character whose colour a painted cell shows
    };
    // Opacity is 255 for the right number, 76 for a wrong one and 0 for an unpainted cell. A wrong
    // cell shows the colour it was painted with, so cell 1, an A, shows B's colour, and its tag
    // stays 0.
    const Case cases[] = {{0, 255, 1, 'A'}, {1, 76, 0, 'B'}, {2, 0, 0, 0}, {4, 255, 1, 'B'}, {6, 76, 0, 'A'}};
    for (const Case& c : cases) {
        SCOPED_TRACE("cell x " + std::to_string(c.x));
        const auto cell = state->cellIndexAt(c.x, 0);
        EXPECT_EQ(state->getOpacity(cell), c.opacity);
        EXPECT_EQ(state->getUserTag(cell), c.tag);
        if (c.shownColour) {
            EXPECT_EQ(state->getShownColor(cell), Drawing::colorOf(c.shownColour));
        }
    }
    EXPECT_EQ(state->getPenCellCounts(), (std::vector<int32_t>{4, 2, 1}));
    // Rightly painted cells count under their number, at index number - 1. Cell 6 is painted
    // wrong, so number 3 stays at 0, and cell 1 adds nothing to number 2.
    EXPECT_EQ(state->getPenColoredCounts(), (std::vector<int32_t>{1, 1, 0}));
    EXPECT_EQ(state->firstUnfinishedNumber(), 1);
    // A cell belongs to its number whatever is painted on it: cell 1 is painted 2 and still listed
    // under 1.
    const auto ofA = state->cellsOfNumber(1);
    EXPECT_EQ(std::vector<board::CellIndex>(ofA.begin(), ofA.end()), (std::vector<board::CellIndex>{0, 1, 2, 3}));
}

TEST_F(BoardStateTest, CellsOfANumberComeInKeyOrderAndTheContentSizeHasTheMargins) {
    const Drawing drawing{{"AB", "AA"}};  // A at (0,1), (0,0), (1,0); B at (1,1)
    auto state = makeBoard(drawing);
    ASSERT_TRUE(state);
    const auto cells = state->cellsOfNumber(1);
    std::vector<std::string> keys;
    for (auto cell : cells) {
        keys.push_back(board::cellKey(state->getCellPos(cell).x, state->getCellPos(cell).y));
    }
    // Keys hold x before y, so the order runs up column 0 before it moves on to column 1.
    EXPECT_EQ(keys, (std::vector<std::string>{"0000", "0001", "0100"}));
    // Valid numbers here are 1 and 2; the values just outside both ends give an empty list.
    EXPECT_TRUE(state->cellsOfNumber(0).empty());
    EXPECT_TRUE(state->cellsOfNumber(3).empty());

    auto big = std::make_unique<model::PixelImage>(40, 60);
    big->addPixel({1, 2, 3}, {39, 59});
    // The map is read off the image while big still owns it, because the next line moves both
    // away.
    auto map = std::make_unique<model::PixelMap>(*big);
    auto wide = BoardState::create(std::move(big), std::move(map));
    ASSERT_TRUE(wide);
    // At 128 units a cell, 40 x 60 cells measure 5120 x 7680. The size adds the margin on both
    // sides, 2 * 128 across and 2 * 256 up, while the corner adds it once. With a single cell in
    // the picture, this also shows that the grid sets the size, not the area that holds cells.
    EXPECT_EQ(wide->getContentSize(), engine::Size(5376, 8192));
    EXPECT_EQ(wide->rightTopCorner(), engine::Vec2(5120 + 128, 7680 + 256));
}

TEST_F(BoardStateTest, PicturesAndStatesThatDoNotFitAreRefusedWithAReason) {
    // Holds builders instead of finished objects, since create takes the image and the map over by
    // move while the table is const. The message is a part of the expected error, not its whole
    // text.
    struct Case {
        const char* what;
        std::function<std::unique_ptr<model::PixelImage>()> image;
        std::function<std::unique_ptr<model::PixelMap>(const model::PixelImage&)> map;
        const char* message;
    };
    const auto oneCell = [](int w, int h) {
        auto image = std::make_unique<model::PixelImage>(w, h);
        image->addPixel({9, 9, 9}, {0, 0});
        return image;
    };
    const auto fresh = [](const model::PixelImage& image) { return std::make_unique<model::PixelMap>(image); };
    const Case cases[] = {
        {"101 wide", [&] { return oneCell(101, 5); }, fresh, "101 x 5 cells"},
        {"101 high", [&] { return oneCell(5, 101); }, fresh, "5 x 101 cells"},
        {"no cells", [] { return std::make_unique<model::PixelImage>(4, 4); }, fresh, "no cells"},
        {"only an empty colour line",
         [] {
             // A palette colour without positions adds no cell, so this picture is refused like
             // the one above.
             auto image = std::make_unique<model::PixelImage>(4, 4);
             image->addPixelArray(std::make_unique<model::PixelArray>(model::Tintel{1, 1, 1}));
             return image;
         },
         fresh, "no cells"},
        {"a cell outside the grid",
         [&] {
             // In a grid 2 wide, x runs from 0 to 1, so 2 is the first value outside.
             auto image = oneCell(2, 2);
             image->addPixel({9, 9, 9}, {2, 0});
             return image;
         },
         fresh, "outside its 2 x 2 grid"},
        {"a cell listed twice",
         [&] {
             // The second listing has another colour, so the duplicate lies across two colours and
             // cannot be found by looking at one colour's cells alone.
             auto image = oneCell(2, 2);
             image->addPixel({5, 5, 5}, {0, 0});
             return image;
         },
         fresh, "twice"},
        {"a state of another grid size", [&] { return oneCell(2, 2); },
         [](const model::PixelImage&) {
             // The cell matches the image in place, colour and number; just the grid differs, 3 x
             // 2 against 2 x 2.
             auto map = std::make_unique<model::PixelMap>(3, 2);
             map->addPixelInfo(0, 0, 9, 9, 9, 1, 0);
             return map;
         },
         "3 x 2 grid"},
        {"a state missing a cell", [&] { return oneCell(2, 2); },
         [](const model::PixelImage&) { return std::make_unique<model::PixelMap>(2, 2); }, "has 0 cells"},
        {"a state with another cell", [&] { return oneCell(2, 2); },
         [](const model::PixelImage&) {
             // Both sides have one cell, so comparing the counts finds nothing and the position
             // has to be checked.
             auto map = std::make_unique<model::PixelMap>(2, 2);
             map->addPixelInfo(1, 1, 9, 9, 9, 1, 0);
             return map;
         },
         "does not have"},
        {"a state with another number", [&] { return oneCell(2, 2); },
         [](const model::PixelImage&) {
             // A picture with one colour has just the number 1, so 2 clashes although place and
             // colour agree.
             auto map = std::make_unique<model::PixelMap>(2, 2);
             map->addPixelInfo(0, 0, 9, 9, 9, 2, 0);
             return map;
         },
         "number 2 in the colouring state"},
        {"a state with another colour", [&] { return oneCell(2, 2); },
         [](const model::PixelImage&) {
             // One colour component off by one, 8 against 9, is enough for a refusal.
             auto map = std::make_unique<model::PixelMap>(2, 2);
             map->addPixelInfo(0, 0, 8, 9, 9, 1, 0);
             return map;
         },
         "another colour"},
        {"a painted number beyond the palette", [&] { return oneCell(2, 2); },
         [](const model::PixelImage&) {
             // The last argument is the painted number. With one palette colour it can be 0 for
             // unpainted or 1, so 2 is the smallest value beyond the palette.
             auto map = std::make_unique<model::PixelMap>(2, 2);
             map->addPixelInfo(0, 0, 9, 9, 9, 1, 2);
             return map;
         },
         "the number 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::LogCapture log;
        auto image = c.image();
        // The map builder reads the image, so it has to run before the image is moved into create.
        auto map = c.map(*image);
        std::string error;
        EXPECT_FALSE(BoardState::create(std::move(image), std::move(map), &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // The check above has already shown that error holds the expected text, so this does not
        // pass on an empty string.
        EXPECT_TRUE(log.contains(error));
    }
    EXPECT_TRUE(std::filesystem::is_empty(writable(""))) << "a refused board writes nothing";

    std::string error;
    // A side of 100 is accepted and 101 is refused above. The map comes from a second, equal image
    // because the first is handed over inside the same call.
    EXPECT_TRUE(BoardState::create(oneCell(100, 100), fresh(*oneCell(100, 100)), &error)) << error;
}

TEST_F(BoardStateTest, EveryShippedPictureMakesABoard) {
    int boards = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(testsupport::resourcesDir() + "game/pictureData")) {
        if (entry.path().extension() != ".qm1") {
            continue;
        }
        const std::string picture = entry.path().string();
        // A picture and its state differ in the last character of the path, so the 1 of .qm1 is
        // swapped for a 2.
        const std::string state = picture.substr(0, picture.size() - 1) + "2";
        std::string error;
        auto board = BoardState::create(model::PixelImage::deserializeFromFile(picture),
                                        model::PixelMap::deserializeFromFile(state), &error);
        // A failure here does not end the loop, so one bad picture does not hide the others.
        EXPECT_TRUE(board) << picture << ": " << error;
        ++boards;
    }
    // Without this floor the test would pass on a folder without pictures, where the loop checks
    // nothing.
    EXPECT_GT(boards, 100);
}

// --- colouring one cell ------------------------------------------------------------------------------------------

TEST_F(BoardStateTest, ATapFollowsTheRightWrongAndWipeRules) {
    // A: number 1 (4 cells), B: 2, C: 3. The case works on cell (0, 0), an A.
    const Drawing drawing{{"AAAABBC"}};
    // The status is the number painted on the cell after the tap, 0 when it is bare, and handled
    // is what the tap call returns.
    struct Case {
        const char* what;
        int paintedBefore;
        int selected;
        uint8_t opacity;
        int status;
        bool handled;
    };
    // The cell's own number repairs wrong paint in one tap. A wrong number wipes a wrong cell and
    // does not repaint it: painted 2 and tapped with 3, the cell goes to 0, not to 3. A right cell
    // is locked against another number.
    const Case cases[] = {
        {"unpainted, its own number", 0, 1, 255, 1, true}, {"unpainted, another number", 0, 2, 76, 2, true},
        {"wrong, its own number", 2, 1, 255, 1, true},     {"wrong, the same wrong number again", 2, 2, 0, 0, true},
        {"wrong, another wrong number", 2, 3, 0, 0, true}, {"right, another number", 1, 3, 255, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto state = makeBoard(drawing, {{{0, 0}, c.paintedBefore}});
        ASSERT_TRUE(state);
        BoardChanges changes;
        state->updateTutorialLayerByPenIndex(c.selected, changes);
        state->beginTouch();
        EXPECT_EQ(state->coloringBlockByWorldPos(centre(0, 0), false, changes), c.handled);
        EXPECT_EQ(state->getOpacity(0), c.opacity);
        EXPECT_EQ(state->getMap().getTintelStatus({0, 0}), c.status);
        EXPECT_EQ(state->getPenColoredCounts()[0], c.status == 1 ? 1 : 0);
        // The pen selection above writes to the same object, so this also shows that choosing a
        // pen reports no cell.
        EXPECT_EQ(changes.cells.size(), c.handled ? 1u : 0u);
    }
}

TEST_F(BoardStateTest, ADragPaintsAWrongCellWipesItOnTheWayBackAndATapLaterColoursIt) {
    const Drawing drawing{{"AABAA"}};  // A number 1, B number 2 at x 2
    auto state = makeBoard(drawing);
    ASSERT_TRUE(state);
    BoardChanges changes;
    state->updateTutorialLayerByPenIndex(1, changes);
    state->beginTouch();
    state->onDragStarted();
    state->dragColoringTo(centre(0, 0), changes);
    state->dragColoringTo(centre(2, 0), changes);
    EXPECT_EQ(state->getOpacity(2), 76);
    EXPECT_EQ(state->getMap().getTintelStatus({2, 0}), 1);
    // Two moves give three entries, because the jump from x 0 to x 2 also colours cell 1 in
    // between. Index 2 is the B.
    ASSERT_EQ(changes.cells.size(), 3u);
    EXPECT_EQ(changes.cells[2].kind, CellChangeKind::PaintedWrong);

    state->dragColoringTo(centre(3, 0), changes);
    // Cell 3 was handled last, so cell 2 counts as visited anew, and a wrong cell met again is
    // wiped.
    state->dragColoringTo(centre(2, 0), changes);
    EXPECT_EQ(state->getOpacity(2), 0);
    EXPECT_EQ(state->getMap().getTintelStatus({2, 0}), 0);
    EXPECT_EQ(changes.cells.back().kind, CellChangeKind::Wiped);
    // One drag start gives one count although four moves followed, and the cells of a drag add no
    // clicks.
    EXPECT_EQ(saves()->getDragColoringCount(), 1);
    EXPECT_EQ(saves()->getClickColoringCount(), 0);

    state->updateTutorialLayerByPenIndex(2, changes);
    state->beginTouch();
    // Comes after the selection, so the pens and the jump checked below stem from the tap alone.
    changes.clear();
    EXPECT_TRUE(state->coloringBlockByWorldPos(centre(2, 0), false, changes));
    EXPECT_EQ(state->getOpacity(2), 255);
    EXPECT_EQ(state->getMap().getTintelStatus({2, 0}), 2);
    // Number 1 has cells 0, 1 and 3 but still lacks cell 4, which leaves it open for the jump
    // back.
    EXPECT_EQ(state->getPenColoredCounts(), (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(saves()->getClickColoringCount(), 1);
    // Number 2 is finished: its pen shows done and the selection jumps back to the unfinished 1.
    ASSERT_EQ(changes.pens.size(), 1u);
    EXPECT_TRUE(changes.pens[0].finished);
    // Pens are counted from 0 and numbers from 1, so pen 0 is number 1.
    EXPECT_EQ(changes.jumpedToPen, 0);
    EXPECT_EQ(state->getSelectedNumber(), 1);
}

TEST_F(BoardStateTest, TheSameCellIsHandledOncePerVisitInATouch) {
    const Drawing drawing{{"AB"}};
    auto state = makeBoard(drawing);
    ASSERT_TRUE(state);
    BoardChanges changes;
    state->updateTutorialLayerByPenIndex(2, changes);
    // The A cell meets the wrong number 2 all through this test, so each visit that is accepted
    // flips it: 76, then 0, then 76. The opacity therefore tells whether a visit was taken or
    // ignored.
    state->beginTouch();
    state->dragColoringTo(centre(0, 0), changes);
    state->dragColoringTo(centre(0, 0) + engine::Vec2(20, 20), changes);  // still in the cell: not wiped again
    EXPECT_EQ(state->getOpacity(0), 76);
    // Off the picture and back: the cell counts as a new one.
    state->dragColoringTo({-300, 64}, changes);
    state->dragColoringTo(centre(0, 0), changes);
    EXPECT_EQ(state->getOpacity(0), 0);
    // A new touch forgets the last cell.
    state->beginTouch();
    state->coloringBlockByWorldPos(centre(0, 0), false, changes);
    EXPECT_EQ(state->getOpacity(0), 76);
    // Points far off the board and not numbers at all do nothing.
    for (const engine::Vec2 p : {engine::Vec2(1e30f, 5), engine::Vec2(-1e30f, -1e30f),
                                 engine::Vec2(std::numeric_limits<float>::quiet_NaN(), 3)}) {
        // A value like 1e30 divided by the cell size does not fit an int, and converting such a
        // float or NaN is undefined in C++, so these points have to be turned away before a cell
        // index is computed.
        EXPECT_FALSE(state->coloringBlockByWorldPos(p, false, changes));
        EXPECT_FALSE(state->dragColoringTo(p, changes));
    }
}

TEST_F(BoardStateTest, FinishingANumberSelectsTheFirstUnfinishedInStripOrder) {
    const Drawing drawing{{"AAAABBBCC"}};  // 1: A x4, 2: B x3, 3: C x2
    auto state = makeBoard(drawing);
    ASSERT_TRUE(state);
    BoardChanges changes;
    state->updateTutorialLayerByPenIndex(3, changes);
    // Drops the report of selecting 3, so the selection fields checked below come from the jump.
    changes.clear();
    state->beginTouch();
    state->coloringBlockByWorldPos(centre(7, 0), false, changes);
    // One of the two C cells is still open; -1 stands for no jump.
    EXPECT_EQ(changes.jumpedToPen, -1);
    state->beginTouch();
    state->coloringBlockByWorldPos(centre(8, 0), false, changes);
    ASSERT_EQ(changes.pens.size(), 1u);
    EXPECT_EQ(changes.pens[0].number, 3);
    EXPECT_TRUE(changes.pens[0].finished);
    // The search starts at the front of the strip and not next to the finished number: 1 and 2 are
    // both open, and 1 wins.
    EXPECT_EQ(changes.jumpedToPen, 0);
    EXPECT_TRUE(changes.selectionChanged);
    EXPECT_EQ(changes.previousSelected, 3);
    EXPECT_EQ(changes.selected, 1);
    EXPECT_EQ(state->getSelectedNumber(), 1);
    EXPECT_FALSE(changes.completed);
}

TEST_F(BoardStateTest, AFinishedNumberThatLosesACellReopensItsPen) {
    const Drawing drawing{{"AAB"}};
    auto state = makeBoard(drawing, {{{2, 0}, 2}});
    ASSERT_TRUE(state);
    BoardChanges changes;
    // A tap with another number leaves a right cell alone, so the loss is made by a direct call.
    // Number 2 has a single cell, and its count falls from 1 to 0.
    state->addColorSetpByIndex(2, true, false, changes);
    ASSERT_EQ(changes.pens.size(), 1u);
    EXPECT_FALSE(changes.pens[0].finished);
    EXPECT_EQ(state->getPenColoredCounts()[1], 0);
}

TEST_F(BoardStateTest, CompletionIsReportedOnceWhenTheLastCellIsColoured) {
    const Drawing drawing{{"AB"}};
    auto state = makeBoard(drawing);
    ASSERT_TRUE(state);
    BoardChanges changes;
    state->updateTutorialLayerByPenIndex(1, changes);
    int completions = 0;
    // The first tap finishes number 1 and the selection jumps to 2, which lets the second tap
    // complete the board without a new selection. The last three taps hit coloured cells and must
    // not report completion again.
    const engine::Vec2 taps[] = {centre(0, 0), centre(1, 0), centre(1, 0), centre(0, 0), centre(1, 0)};
    for (const engine::Vec2 tap : taps) {
        // Without this clear, the completion flag of the second tap could be counted again for the
        // taps after it.
        changes.clear();
        state->beginTouch();
        state->coloringBlockByWorldPos(tap, false, changes);
        completions += changes.completed ? 1 : 0;
    }
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(state->getMap().isAllTinteled());

    // A picture that opens complete reports nothing.
    auto done = makeBoard(drawing, {{{0, 0}, 1}, {{1, 0}, 2}});
    ASSERT_TRUE(done);
    changes.clear();
    done->setColorBrushEnabled(true, changes);
    done->beginTouch();
    // The board was complete before this tap, so the tap does not turn it from incomplete to
    // complete, and that change is what gets reported.
    done->coloringBlockByWorldPos(centre(0, 0), false, changes);
    EXPECT_FALSE(changes.completed);
}

TEST_F(BoardStateTest, SelectingANumberSwitchesTheBrushOffAndReportsTheHighlightChange) {
    // The counts 5, 4, 3, 2 and 1 all differ, so A to E get the numbers 1 to 5 without a tie.
    const Drawing drawing{{"AAAAABBBBCCCDDE"}};
    auto state = makeBoard(drawing);
    ASSERT_TRUE(state);
    BoardChanges changes;
    state->updateTutorialLayerByPenIndex(3, changes);
    changes.clear();
    state->updateTutorialLayerByPenIndex(5, changes);
    EXPECT_TRUE(changes.selectionChanged);
    EXPECT_EQ(changes.previousSelected, 3);
    EXPECT_EQ(changes.selected, 5);
    // Needed for the next check, as the flag from the switch to 5 would otherwise still be set.
    changes.clear();
    state->updateTutorialLayerByPenIndex(5, changes);
    EXPECT_FALSE(changes.selectionChanged);
    state->setColorBrushEnabled(true, changes);
    EXPECT_TRUE(state->isBrushOn());
    // The brush takes the place of the selected number: 0 means none, and 5 is reported as the one
    // that was left.
    EXPECT_EQ(changes.selected, 0);
    EXPECT_EQ(changes.previousSelected, 5);
    state->updateTutorialLayerByPenIndex(2, changes);
    EXPECT_FALSE(state->getBrushMode());
    // Starts just before the bad call, so the single error counted belongs to it. Number 6 is one
    // past the palette and leaves the selection at 2.
    testsupport::LogCapture log;
    state->updateTutorialLayerByPenIndex(6, changes);
    EXPECT_EQ(state->getSelectedNumber(), 2);
    EXPECT_EQ(log.errorCount(), 1u);
}

// --- brush -------------------------------------------------------------------------------------------------------

// The waves of a fill as cell keys.
std::vector<std::vector<std::string>> waveKeys(const BoardState& state, const board::BrushFill& fill) {
    // Keeps the order of the waves and of the cells inside a wave, so a comparison checks both.
    std::vector<std::vector<std::string>> keys;
    for (const auto& wave : fill.waves) {
        keys.emplace_back();
        for (auto cell : wave) {
            keys.back().push_back(board::cellKey(state.getCellPos(cell).x, state.getCellPos(cell).y));
        }
    }
    return keys;
}

TEST_F(BoardStateTest, ABrushFillOfFiveCellsInALineHasFiveWavesAndBlocksUntilDrawn) {
    const Drawing drawing{{"AAAAAB"}};
    auto state = makeBoard(drawing);
    ASSERT_TRUE(state);
    BoardChanges changes;
    // Number 2 is selected first, yet the fill below has number 1: with the brush, the tapped cell
    // decides the number.
    state->updateTutorialLayerByPenIndex(2, changes);
    state->setColorBrushEnabled(true, changes);
    state->beginTouch();
    ASSERT_TRUE(state->coloringBlockByWorldPos(centre(0, 0), false, changes));
    EXPECT_EQ(changes.fill.number, 1);
    EXPECT_EQ(waveKeys(*state, changes.fill),
              (std::vector<std::vector<std::string>>{{"0000"}, {"0100"}, {"0200"}, {"0300"}, {"0400"}}));
    // Five waves last 0.1 seconds, 0.02 for each, so wave 4, the fifth, starts after 4 * 0.02 =
    // 0.08.
    EXPECT_FLOAT_EQ(changes.fill.duration(), 0.1f);
    EXPECT_FLOAT_EQ(changes.fill.delayOfWave(4), 0.08f);
    // The cells count as coloured from the tap on, before the waves have been drawn.
    EXPECT_EQ(state->getPenColoredCounts()[0], 5);
    ASSERT_EQ(changes.pens.size(), 1u);
    EXPECT_TRUE(changes.pens[0].finished);
    EXPECT_EQ(changes.jumpedToPen, -1) << "a fill does not move the pen strip";
    EXPECT_EQ(state->getSelectedNumber(), 0);
    EXPECT_EQ(saves()->getUseColorBrushCount(), 1);
    EXPECT_EQ(saves()->getClickColoringCount(), 0);
    state->onDragStarted();
    EXPECT_EQ(saves()->getDragColoringCount(), 0) << "drags with the brush are not colouring drags";
    EXPECT_TRUE(state->isFilling());
    state->beginTouch();
    // The B cell is still bare, so the refusal comes from the running fill; after finishFill the
    // same tap works.
    EXPECT_FALSE(state->coloringBlockByWorldPos(centre(5, 0), false, changes));
    state->finishFill();
    state->beginTouch();
    changes.clear();
    EXPECT_TRUE(state->coloringBlockByWorldPos(centre(5, 0), false, changes));
    EXPECT_TRUE(changes.completed);
    // The refused tap did not add to the count.
    EXPECT_EQ(saves()->getUseColorBrushCount(), 2);
}

TEST_F(BoardStateTest, ABrushFillStopsAtCellsColouredAtLoadButCrossesCellsTappedSince) {
    const Drawing drawing{{"AAAAAB"}};
    auto loaded = makeBoard(drawing, {{{2, 0}, 1}});
    ASSERT_TRUE(loaded);
    BoardChanges changes;
    loaded->setColorBrushEnabled(true, changes);
    loaded->beginTouch();
    loaded->coloringBlockByWorldPos(centre(0, 0), false, changes);
    // The waves are cells 0 and 1. In a single row there is no way round cell 2, so 3 and 4 stay
    // bare.
    EXPECT_EQ(changes.fill.waves.size(), 2u);
    EXPECT_EQ(loaded->getOpacity(3), 0);
    EXPECT_EQ(loaded->getOpacity(4), 0);

    auto tapped = makeBoard(drawing);
    ASSERT_TRUE(tapped);
    changes.clear();
    tapped->updateTutorialLayerByPenIndex(1, changes);
    tapped->beginTouch();
    // Here cell 2 is coloured after the board was made, which is why the fill can pass through it.
    tapped->coloringBlockByWorldPos(centre(2, 0), false, changes);
    tapped->setColorBrushEnabled(true, changes);
    tapped->beginTouch();
    tapped->coloringBlockByWorldPos(centre(0, 0), false, changes);
    EXPECT_EQ(changes.fill.waves.size(), 5u);
    // One cell from the tap and four from the fill make 5, although the fill has five waves.
    EXPECT_EQ(tapped->getPenColoredCounts()[0], 5) << "the tapped cell is not counted twice";
    // A coloured cell does not start a fill, and neither does a brush without its button.
    tapped->finishFill();
    changes.clear();
    tapped->beginTouch();
    EXPECT_FALSE(tapped->coloringBlockByWorldPos(centre(1, 0), false, changes));
    tapped->setColorBrushEnabled(false, changes);
    tapped->beginTouch();
    // A bare cell accepts a tap with a right or a wrong number, so false here means that switching
    // the brush off left no number selected.
    EXPECT_FALSE(tapped->coloringBlockByWorldPos(centre(5, 0), false, changes));
    EXPECT_EQ(changes.fill.number, 0);
}

TEST_F(BoardStateTest, ABrushFillGoesRoundHolesAndAlongThePictureEdges) {
    // A ring of A round a transparent block, with a B in its bottom row: every A is at the picture's edge.
    const Drawing drawing{{"AAA", "A.A", "ABA"}};
    using Waves = std::vector<std::vector<std::string>>;
    struct Case {
        const char* what;
        model::CellPos start;
        Waves waves;
    };
    // The fill steps across cell edges, not corners. From (0, 0) it climbs the left column,
    // crosses the top and comes down on the right, one cell a wave. From (1, 2) it splits both
    // ways, with the cells of a wave in key order: 1 + 2 + 2 + 2 = 7 cells.
    const Case cases[] = {
        {"from a bottom corner", {0, 0}, {{"0000"}, {"0001"}, {"0002"}, {"0102"}, {"0202"}, {"0201"}, {"0200"}}},
        {"from the top middle", {1, 2}, {{"0102"}, {"0002", "0202"}, {"0001", "0201"}, {"0000", "0200"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto state = makeBoard(drawing);
        ASSERT_TRUE(state);
        BoardChanges changes;
        state->setColorBrushEnabled(true, changes);
        state->beginTouch();
        ASSERT_TRUE(state->coloringBlockByWorldPos(centre(c.start.x, c.start.y), false, changes));
        EXPECT_EQ(waveKeys(*state, changes.fill), c.waves);
        // The B closes the short way between the bottom corners, so "0200" comes last in the first
        // case.
        EXPECT_EQ(state->getOpacity(state->cellIndexAt(1, 0)), 0) << "the B is not filled";
        EXPECT_EQ(state->getPenColoredCounts()[0], 7);
    }
}

TEST_F(BoardStateTest, ABrushFillCoversAWholeHundredByHundredPicture) {
    auto image = std::make_unique<model::PixelImage>(100, 100);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            image->addPixel({1, 2, 3}, {x, y});
        }
    }
    auto map = std::make_unique<model::PixelMap>(*image);
    auto state = BoardState::create(std::move(image), std::move(map));
    ASSERT_TRUE(state);
    BoardChanges changes;
    state->setColorBrushEnabled(true, changes);
    state->beginTouch();
    ASSERT_TRUE(state->coloringBlockByWorldPos(centre(99, 99), false, changes));
    // From (99, 99) to (0, 0) takes 99 + 99 = 198 steps, and the start is a wave of its own, hence
    // 199.
    EXPECT_EQ(changes.fill.waves.size(), 199u);
    EXPECT_EQ(changes.fill.cellCount(), 10000u);
    EXPECT_TRUE(changes.completed);
    EXPECT_EQ(state->getMap().getColoredPixelCount(), 10000);
}

// --- search and pan limits ---------------------------------------------------------------------------------------

TEST_F(BoardStateTest, FindOneBlockPointsFromTheNearestUnfinishedCell) {
    const Drawing drawing{{"AAAAB"}};
    auto state = makeBoard(drawing, {{{3, 0}, 1}});
    ASSERT_TRUE(state);
    const board::BoardPlacement placement{{10, 20}, 0.5f};  // cell x sits at world (10 + 64 x, 20)
    BoardChanges changes;
    EXPECT_EQ(state->findOneBlock({500, 500}, placement), engine::Vec2(0, 0)) << "no number selected";
    state->updateTutorialLayerByPenIndex(1, changes);
    // The result is the given point minus the cell's corner in world units, here (0, 0) - (10,
    // 20).
    EXPECT_EQ(state->findOneBlock({0, 0}, placement), engine::Vec2(-10, -20));
    // Halfway between cells 0 and 1: the later one in key order wins.
    EXPECT_EQ(state->findOneBlock({42, 20}, placement), engine::Vec2(42 - 74, 0));
    // Cell 3 is coloured: the nearest to its corner is cell 2.
    EXPECT_EQ(state->findOneBlock({202, 20}, placement), engine::Vec2(202 - 138, 0));
    for (int x = 0; x < 3; ++x) {
        state->beginTouch();
        state->coloringBlockByWorldPos(centre(x, 0), false, changes);
    }
    // The third tap finishes number 1 and moves the selection to 2, so 1 has to be selected again.
    state->updateTutorialLayerByPenIndex(1, changes);
    // The point itself comes back, unlike the zero vector given when no number is selected.
    EXPECT_EQ(state->findOneBlock({7, 8}, placement), engine::Vec2(7, 8)) << "nothing left to find";
}

TEST_F(BoardStateTest, PanLimitsCompareTheCornersWithTheVisibleRectangle) {
    const Drawing drawing{{"AA", "AA", "AA"}};  // W 256, H 384
    auto state = makeBoard(drawing);
    ASSERT_TRUE(state);
    // The corners lie outside the cells by the margins, 128 across and 256 up and down, scaled
    // with the board. At scale 1 the board spans x - 128 to x + 384 and y - 256 to y + 640.
    const engine::Rect visible(0, 0, 768, 1663);
    using Check = bool (BoardState::*)(const board::BoardPlacement&, const engine::Rect&) const;
    // The check is a pointer to member function, so one table serves all six checks. Rows come in
    // pairs around a limit: the last placement that passes and the first that does not.
    struct Case {
        const char* what;
        Check check;
        board::BoardPlacement placement;
        bool expected;
    };
    // Left holds while the right corner is at most 768 - 100 = 668: 284 + 384, or zoomed -100 + 2
    // * 384. Right needs the left corner at 100 or more: 228 - 128. Up needs the bottom corner at
    // 330 or more, 586 - 256, and down the top corner at most 1663 - 330 = 1333, 693 + 640. The x
    // check wants both corners within 0 to 768, the y check within 230 to 1433.
    const Case cases[] = {
        {"left at the limit", &BoardState::cannotMoveLeft, {{284, 0}, 1}, true},
        {"left past it", &BoardState::cannotMoveLeft, {{285, 0}, 1}, false},
        {"left zoomed", &BoardState::cannotMoveLeft, {{-100, 0}, 2}, true},  // 768 - 100 = 668
        {"left zoomed past", &BoardState::cannotMoveLeft, {{-99, 0}, 2}, false},
        {"right at the limit", &BoardState::cannotMoveRight, {{228, 0}, 1}, true},
        {"right short of it", &BoardState::cannotMoveRight, {{227, 0}, 1}, false},
        {"up at the limit", &BoardState::cannotMoveUp, {{0, 586}, 1}, true},
        {"up short of it", &BoardState::cannotMoveUp, {{0, 585}, 1}, false},
        {"down at the limit", &BoardState::cannotMoveDown, {{0, 693}, 1}, true},
        {"down past it", &BoardState::cannotMoveDown, {{0, 694}, 1}, false},
        {"x inside", &BoardState::cannotMoveX, {{128, 0}, 1}, true},
        {"x inside, other end", &BoardState::cannotMoveX, {{384, 0}, 1}, true},
        {"x over the left edge", &BoardState::cannotMoveX, {{127, 0}, 1}, false},
        {"x over the right edge", &BoardState::cannotMoveX, {{385, 0}, 1}, false},
        {"y inside", &BoardState::cannotMoveY, {{0, 486}, 1}, true},
        {"y inside, other end", &BoardState::cannotMoveY, {{0, 793}, 1}, true},
        {"y under the bar", &BoardState::cannotMoveY, {{0, 485}, 1}, false},
        {"y over the bar", &BoardState::cannotMoveY, {{0, 794}, 1}, false},
    };
    for (const Case& c : cases) {
        // unique_ptr has no ->* operator, so the call goes through the raw pointer.
        EXPECT_EQ((state.get()->*c.check)(c.placement, visible), c.expected) << c.what;
    }
}

TEST(CellKeyTest, NeighbourKeysClampAtZero) {
    EXPECT_EQ(board::cellKey(3, 5), "0305");
    EXPECT_EQ(board::getNearString("0305", -1, 2), "0207");
    EXPECT_EQ(board::getNearString("0000", -1, 0), "0000");
    // There is no clamp at the top: x becomes 100 and takes three digits, while y stops at 0 and
    // gives "00", so the key grows to five characters.
    EXPECT_EQ(board::getNearString("9900", 1, -1), "10000");
}

}  // namespace
