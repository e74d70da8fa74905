/*
 * Checks that a drag colours the cells between two reported points and not just the points
 * themselves. The CellWalkTest cases try the segment walk alone, on a grid with cells of size 1,
 * and the DragPathTest cases drive a real board through dragColoringTo. There, each move continues
 * from the point before it, until breakDragPath cuts the path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "BoardTestSupport.h"
#include "board/CellWalk.h"

using board::BoardChanges;
using boardtest::centre;
using boardtest::Drawing;
using boardtest::makeBoard;

namespace {

class DragPathTest : public boardtest::BoardTest {};

// Turns the positions into plain pairs, which can be compared with a literal list and printed on
// failure. With 1.0f as the cell size, x 3.5 lies in cell 3.
std::vector<std::pair<int, int>> walk(engine::Vec2 from, engine::Vec2 to, int width = 10, int height = 10) {
    std::vector<model::CellPos> cells;
    board::cellsOnSegment(from, to, 1.0f, width, height, cells);
    std::vector<std::pair<int, int>> out;
    for (const auto& c : cells) {
        out.emplace_back(c.x, c.y);
    }
    return out;
}

TEST(CellWalkTest, WalksEveryCellOfTheSegmentInsideTheGrid) {
    using Cells = std::vector<std::pair<int, int>>;
    EXPECT_EQ(walk({0.5f, 0.5f}, {3.5f, 0.5f}), (Cells{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    // The cells come in the order of travel, here downwards.
    EXPECT_EQ(walk({2.5f, 3.5f}, {2.5f, 1.2f}), (Cells{{2, 3}, {2, 2}, {2, 1}}));
    // Through cell corners: one neighbour in x is visited, so the cells stay edge to edge.
    EXPECT_EQ(walk({0.5f, 0.5f}, {2.5f, 2.5f}), (Cells{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}}));
    // Coming in from outside and leaving again: only the part inside.
    EXPECT_EQ(walk({-5.0f, 1.5f}, {2.5f, 1.5f}, 2, 3), (Cells{{0, 1}, {1, 1}}));
    // The whole segment stays left of x 0, so nothing is listed although it spans the grid's
    // height.
    EXPECT_TRUE(walk({-5.0f, -1.0f}, {-1.0f, 20.0f}).empty());
    EXPECT_EQ(walk({4.2f, 4.2f}, {4.7f, 4.9f}), (Cells{{4, 4}}));
    EXPECT_TRUE(walk({NAN, 0.0f}, {1.0f, 1.0f}).empty());
}

TEST_F(DragPathTest, ADragAtTenFramesASecondColoursEveryCellOnItsPath) {
    // One number over 40 x 40 cells; a one-second drag at 10 fps jumps many cells between frames.
    Drawing drawing;
    // With one colour each painted cell is right, so it shows 255 and stays so when the path
    // crosses it again.
    drawing.rows.assign(40, std::string(40, 'A'));
    auto state = makeBoard(drawing);
    ASSERT_TRUE(state);
    BoardChanges changes;
    state->updateTutorialLayerByPenIndex(1, changes);
    state->beginTouch();
    state->onDragStarted();
    const float c = board::BoardState::kCellSize;
    // Two points lie off the board, at x -9 and 60, so the path also leaves the grid and comes
    // back in.
    const std::vector<engine::Vec2> frames = {{0.5f * c, 0.5f * c},   {39.3f * c, 12.7f * c}, {3.2f * c, 38.9f * c},
                                              {20.1f * c, 20.4f * c}, {-9.0f * c, 25.0f * c}, {60.0f * c, 30.5f * c},
                                              {21.5f * c, 0.2f * c},  {21.6f * c, 39.9f * c}, {0.1f * c, 39.8f * c},
                                              {39.9f * c, 0.1f * c}};
    for (const auto& p : frames) {
        state->dragColoringTo(p, changes);
    }
    // Every cell a finely sampled path crosses is coloured, and each coloured cell lies on the path.
    std::set<int> sampled;
    // The longest jump is about 69 cells, so 20000 steps are under 0.004 of a cell apart. Sampling
    // can still miss a tiny corner cut, so a coloured cell that was not sampled is judged by its
    // distance below.
    for (size_t i = 1; i < frames.size(); ++i) {
        for (int s = 0; s <= 20000; ++s) {
            const engine::Vec2 p = frames[i - 1].lerp(frames[i], static_cast<float>(s) / 20000.0f);
            const auto cell = state->cellIndexAtPoint(p);
            if (cell >= 0) {
                sampled.insert(cell);
            }
        }
    }
    std::set<int> coloured;
    for (int cell = 0; cell < 40 * 40; ++cell) {
        if (state->getOpacity(cell) == 255) {
            coloured.insert(cell);
        }
    }
    for (int cell : sampled) {
        EXPECT_TRUE(coloured.count(cell)) << "cell " << cell % 40 << "," << cell / 40 << " was skipped";
    }
    for (int cell : coloured) {
        const engine::Vec2 middle = centre(cell % 40, cell / 40);
        float nearest = 1e9f;
        for (size_t i = 1; i < frames.size(); ++i) {
            const engine::Vec2 d = frames[i] - frames[i - 1];
            // Projects the cell's middle onto the segment; the clamp keeps the nearest point
            // between its two ends. Neighbouring frames differ, so the division is not by zero.
            const float t = std::clamp((middle - frames[i - 1]).dot(d) / d.lengthSquared(), 0.0f, 1.0f);
            nearest = std::min(nearest, middle.distance(frames[i - 1] + d * t));
        }
        // Half the diagonal of a cell is about 0.7071 of its side, the farthest a line touching
        // the cell can be from its middle; the limit is rounded up a little.
        EXPECT_LE(nearest, c * 0.7072f) << "cell " << cell % 40 << "," << cell / 40 << " is off the path";
    }
    EXPECT_EQ(state->getPenColoredCounts()[0], static_cast<int>(coloured.size()));
    EXPECT_EQ(saves()->getDragColoringCount(), 1);
}

TEST_F(DragPathTest, EachCellOnAJumpFollowsTheLastCellRule) {
    const Drawing drawing{{"ABBBAA"}};  // A stays unfinished, so the selection does not jump
    auto state = makeBoard(drawing);
    ASSERT_TRUE(state);
    BoardChanges changes;
    // A and B both have three cells, so the number is looked up instead of assumed.
    state->updateTutorialLayerByPenIndex(boardtest::numberOf(*state, 'A'), changes);
    state->beginTouch();
    state->dragColoringTo(centre(0, 0), changes);
    state->dragColoringTo(centre(4, 0), changes);
    for (int x = 1; x <= 3; ++x) {
        EXPECT_EQ(state->getOpacity(x), 76) << x;
    }
    EXPECT_EQ(state->getOpacity(4), 255);
    // The way back crosses 3, 2 and 1 again, and wrong cells met again are wiped.
    state->dragColoringTo(centre(0, 0), changes);
    for (int x = 1; x <= 3; ++x) {
        EXPECT_EQ(state->getOpacity(x), 0) << x;
        EXPECT_EQ(state->getMap().getTintelStatus({x, 0}), 0);
    }
    // A broken path (a skipped move) starts again at the next point.
    state->breakDragPath();
    // Joined to the last point at cell 0, this move would paint cells 1 to 3 wrong again, at 76.
    state->dragColoringTo(centre(4, 0), changes);
    EXPECT_EQ(state->getOpacity(2), 0);
}

}  // namespace
