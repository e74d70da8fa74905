// The colouring board's state without its drawing, on a 100 x 100 picture of 50 colours: building it, selecting a
// number and walking its highlight cells, a 60-frame drag, the nearest-unfinished search, an autosave write, and a
// brush fill over 10,000 cells (the whole picture of one colour) and over a winding region of ~5,000 waves.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "BoardPicture.h"
#include "board/AutoSaver.h"
#include "board/BoardState.h"
#include "data/GameSaveData.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "model/PixelMap.h"

namespace {

using bench::colourOf;
using bench::kSide;
using bench::makePicture;

// One colour over the whole grid.
std::unique_ptr<model::PixelImage> makePlain() {
    auto image = std::make_unique<model::PixelImage>(kSide, kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            image->addPixel(colourOf(1), {x, y});
        }
    }
    return image;
}

// A one-cell-wide path winding through walls of another colour: every cell of the fill is a wave of its own.
std::unique_ptr<model::PixelImage> makeSnake() {
    auto image = std::make_unique<model::PixelImage>(kSide, kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const bool wall = y % 2 == 1 && (y % 4 == 1 ? x != kSide - 1 : x != 0);
            image->addPixel(colourOf(wall ? 2 : 1), {x, y});
        }
    }
    return image;
}

std::unique_ptr<board::BoardState> makeBoard(std::unique_ptr<model::PixelImage> image) {
    auto map = std::make_unique<model::PixelMap>(*image);
    return board::BoardState::create(std::move(image), std::move(map));
}

struct Setup {
    std::string dir;
    Setup() {
        char pattern[] = "/tmp/pixelart-bench-board-XXXXXX";
        dir = ::mkdtemp(pattern) ? std::string(pattern) + "/" : std::string("/tmp/");
        engine::FileUtils::getInstance()->setWritablePath(dir + "writable/");
        engine::SettingsStore::openInstanceAt(dir + "settings.sqlite");
    }
    ~Setup() {
        data::GameSaveData::destroy();
        engine::SettingsStore::destroyInstance();
        engine::FileUtils::removeDirectory(dir);
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

// The picture's colouring state and the board built from picture and state (the picture itself is read before).
void BM_BoardBuild(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto image = makePicture();
        state.ResumeTiming();
        benchmark::DoNotOptimize(makeBoard(std::move(image)));
    }
}
BENCHMARK(BM_BoardBuild)->Unit(benchmark::kMillisecond);

// The board alone, from a ready picture and state.
void BM_BoardCreateOnly(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto image = makePicture();
        auto map = std::make_unique<model::PixelMap>(*image);
        state.ResumeTiming();
        benchmark::DoNotOptimize(board::BoardState::create(std::move(image), std::move(map)));
    }
}
BENCHMARK(BM_BoardCreateOnly)->Unit(benchmark::kMillisecond);

void fill(benchmark::State& state, std::unique_ptr<model::PixelImage> (*picture)()) {
    setup();
    size_t cells = 0;
    size_t waves = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto board = makeBoard(picture());
        board::BoardChanges changes;
        board->setColorBrushEnabled(true, changes);
        board->beginTouch();
        state.ResumeTiming();
        board->brushBlockByWorldPos(0, changes);
        benchmark::DoNotOptimize(changes.fill.waves.data());
        cells = changes.fill.cellCount();
        waves = changes.fill.waves.size();
    }
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["waves"] = static_cast<double>(waves);
}

void BM_BrushFill10000Cells(benchmark::State& state) {
    fill(state, makePlain);
}
BENCHMARK(BM_BrushFill10000Cells)->Unit(benchmark::kMillisecond);

void BM_BrushFillWindingRegion(benchmark::State& state) {
    fill(state, makeSnake);
}
BENCHMARK(BM_BrushFillWindingRegion)->Unit(benchmark::kMillisecond);

// Selecting a number (the largest and the smallest in turn) and collecting the positions of its highlight cells,
// as the view does to show them.
void BM_SelectNumberAndHighlight(benchmark::State& state) {
    auto board = makeBoard(makePicture());
    board::BoardChanges changes;
    std::vector<engine::Vec2> positions;
    positions.reserve(kSide * kSide);
    int32_t number = 1;
    for (auto _ : state) {
        number = number == 1 ? board->getPaletteSize() : 1;
        changes.clear();
        board->updateTutorialLayerByPenIndex(number, changes);
        positions.clear();
        for (const board::CellIndex cell : board->cellsOfNumber(number)) {
            const model::CellPos pos = board->getCellPos(cell);
            positions.push_back(
                {static_cast<float>(pos.x * board->getCellSize()), static_cast<float>(pos.y * board->getCellSize())});
        }
        benchmark::DoNotOptimize(positions.data());
    }
}
BENCHMARK(BM_SelectNumberAndHighlight)->Unit(benchmark::kMicrosecond);

// A held drag of 60 frames zigzagging across the board with the most frequent number selected.
void BM_Drag60Frames(benchmark::State& state) {
    setup();
    size_t changed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto board = makeBoard(makePicture());
        board::BoardChanges changes;
        board->updateTutorialLayerByPenIndex(1, changes);
        board->beginTouch();
        board->onDragStarted();
        state.ResumeTiming();
        for (int frame = 0; frame < 60; ++frame) {
            const float x = static_cast<float>((frame * 37) % 100) * 128.0f + 64.0f;
            const float y = static_cast<float>(frame) * 128.0f * 100.0f / 60.0f;
            board->dragColoringTo({x, y}, changes);
        }
        changed = changes.cells.size();
    }
    state.counters["cells"] = static_cast<double>(changed);
}
BENCHMARK(BM_Drag60Frames)->Unit(benchmark::kMicrosecond);

void BM_FindOneBlock(benchmark::State& state) {
    auto board = makeBoard(makePicture());
    board::BoardChanges changes;
    board->updateTutorialLayerByPenIndex(1, changes);
    const board::BoardPlacement placement{{-3000, -2000}, 0.35f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(board->findOneBlock({384, 830}, placement));
    }
}
BENCHMARK(BM_FindOneBlock)->Unit(benchmark::kMicrosecond);

// One autosave of the full board: the state text, the atomic write with its syncs, the list check.
void BM_AutosaveWrite(benchmark::State& state) {
    setup();
    auto board = makeBoard(makePicture());
    board::BoardChanges changes;
    board->updateTutorialLayerByPenIndex(1, changes);
    board->beginTouch();
    board->coloringBlockByWorldPos({64, 64}, false, changes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(board->autosaveColorState("Bench/pic_01", "worksName"));
    }
}
BENCHMARK(BM_AutosaveWrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
