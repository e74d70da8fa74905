// An hour of play on the virtual clock, through the real scenes on the offscreen GL: 50 different pictures opened
// one after the other from their tiles (the list and the row scrolled until the tile shows, a tap on it), a few
// cells coloured, back to the gallery, a few flings on, idle until the next opening is due (every 72 s). The
// resident size and the heap in use are read after each opening; the curve is printed. Target: no growth beyond
// the first ten openings.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "board/BoardState.h"
#include "board/PixelDisplay.h"
#include "engine/director/Director.h"
#include "engine/platform/SettingsStore.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "framework/layout/KZLayerJsonEx.h"
#include "framework/scroll/KZScrollLayer.h"
#include "framework/touch/KZBase.h"
#include "scenes/P001.h"
#include "scenes/dialogs/TutorialDialog.h"
#include "scenes/game/GameScene.h"

namespace {

using benchgame::Game;
using engine::Vec2;

constexpr int kOpenings = 50;
constexpr float kSessionSeconds = 3600.0f;
constexpr float kPerOpening = kSessionSeconds / kOpenings;
constexpr float kReadAfter = 10;  // the growth is measured from this opening on

struct Target {
    std::string row;
    std::string name;
};

std::string nameOf(engine::Node* tile) {
    framework::KZBase* base = framework::KZBase::convertToKZBase(tile);
    return base != nullptr ? base->getUserString() : std::string();
}

/// The first five tiles of every category row, row after row: 50 different pictures, most of them a scroll away.
std::vector<Target> pickTargets(const Game& game) {
    std::vector<Target> targets;
    for (const auto& row : game.main()->getCategoryList()->getItems()) {
        const std::string rowName = row->getContentNode()->getName();
        auto* list = row->getContentNode()->getChildByName<framework::KZScrollLayer>("picScrollLayer");
        if (rowName == "New" || list == nullptr) {
            continue;  // its pictures are those of the categories
        }
        int taken = 0;
        for (const auto& column : list->getItems()) {
            for (engine::Node* tile : column->getContentNode()->getChildren()) {
                if (taken < 5 && tile->isVisible() && !nameOf(tile).empty() &&
                    static_cast<int>(targets.size()) < kOpenings) {
                    targets.push_back({rowName, nameOf(tile)});
                    ++taken;
                }
            }
        }
    }
    return targets;
}

engine::Node* findTile(const Game& game, const Target& target) {
    framework::KZScrollLayer* list = game.rowList(target.row);
    if (list == nullptr) {
        return nullptr;
    }
    for (const auto& column : list->getItems()) {
        for (engine::Node* tile : column->getContentNode()->getChildren()) {
            if (tile->isVisible() && nameOf(tile) == target.name) {
                return tile;
            }
        }
    }
    return nullptr;
}

/// Slow drags (no fling) of the list, then of the row, until the tile is well inside the list area.
bool reveal(Game& game, engine::Node* tile) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const Vec2 at = Game::centreOf(tile);
        const float low = game.listBottom() + 220.0f;
        const float high = game.listTop() - 220.0f;
        if (at.y < low || at.y > high) {
            const float by = std::clamp(at.y < low ? low - at.y + 100.0f : high - at.y - 100.0f, -600.0f, 600.0f);
            const float from = by > 0 ? low : high;
            game.drag(Vec2(384, from), Vec2(384, from + by), 1.0f);
            game.wait(0.4f);
            continue;
        }
        if (at.x < 150.0f || at.x > 618.0f) {
            const float by = std::clamp(384.0f - at.x, -500.0f, 500.0f);
            const float from = by > 0 ? 120.0f : 648.0f;
            game.drag(Vec2(from, at.y), Vec2(from + by, at.y), 1.0f);
            game.wait(0.4f);
            continue;
        }
        return true;
    }
    return false;
}

/// Taps on the board: the first zooms in from the whole view, the rest colour cells of the selected number.
int colourSomeCells(Game& game, scenes::GameScene& screen) {
    board::PixelDisplay* board = screen.getBoard();
    auto cellAt = [board](board::CellIndex cell) {
        const model::CellPos pos = board->getState().getCellPos(cell);
        return board->getCellWorldCenter(pos.x, pos.y);
    };
    const int number = board->getSelectedNumber();
    if (number <= 0) {
        return 0;
    }
    const auto cells = board->getState().cellsOfNumber(number);
    if (cells.empty()) {
        return 0;
    }
    game.tap(cellAt(cells[cells.size() / 2]));
    game.wait(1.0f);
    const engine::Rect visible = engine::Director::getInstance()->getVisibleRect();
    const int before = board->getState().getPenColoredCounts()[static_cast<size_t>(number - 1)];
    int tapped = 0;
    for (board::CellIndex cell : cells) {
        const Vec2 at = cellAt(cell);
        if (at.x > visible.getMinX() + 60 && at.x < visible.getMaxX() - 60 && at.y > visible.getMinY() + 450 &&
            at.y < visible.getMaxY() - 250 && board->getState().getStatus(cell) != number) {
            game.tap(at);
            game.wait(0.5f);
            if (++tapped == 5) {
                break;
            }
        }
    }
    return board->getState().getPenColoredCounts()[static_cast<size_t>(number - 1)] - before;
}

Vec2 worldOf(engine::Node* node) {
    return node->getParent()->convertToWorldSpace(node->getPosition());
}

void BM_HourSessionOf50Openings(benchmark::State& state) {
    const std::string scratch = (std::filesystem::temp_directory_path() / "pixelart-bench-gallery-session").string();
    for (auto _ : state) {
        Game game(scratch);
        if (!game.boot()) {
            state.SkipWithError("the game did not reach its gallery with the offscreen GL");
            return;
        }
        // A player who has seen the tutorial (it opens over the first picture ever opened).
        engine::SettingsStore::getInstance()->setBoolForKey(scenes::TutorialDialog::kSettingKey, true);
        scenes::P001* main = game.main();
        const std::vector<Target> targets = pickTargets(game);
        if (static_cast<int>(targets.size()) < kOpenings) {
            state.SkipWithError("the catalogue has fewer than 50 pictures to open");
            return;
        }
        std::vector<double> rss, heap;
        int coloured = 0;
        const double start = engine::Director::getInstance()->getClock().now();
        std::fprintf(stderr, "opening  minute  resident MB  heap MB  heap held MB  textures  picture\n");
        std::fprintf(stderr, "%7d  %6.1f  %11.1f  %7.1f  %12.1f  %8zu  (gallery shown)\n", 0, 0.0,
                     benchgame::residentMb(), benchgame::heapMb(), benchgame::heapHeldMb(),
                     engine::TextureCache::getInstance()->getTextureCount());
        for (int i = 0; i < kOpenings; ++i) {
            const Target& target = targets[static_cast<size_t>(i)];
            engine::Node* tile = findTile(game, target);
            if (tile == nullptr || !reveal(game, tile)) {
                state.SkipWithError(("the tile of " + target.name + " could not be brought into view").c_str());
                return;
            }
            game.tap(Game::centreOf(tile));
            game.wait(0.6f);
            scenes::GameScene* screen = main->getGameScene();
            if (screen == nullptr || !screen->isPictureOpen() || screen->getCurrentPicture() != target.name) {
                state.SkipWithError(("a tap on its tile did not open " + target.name).c_str());
                return;
            }
            coloured += colourSomeCells(game, *screen);
            game.wait(3.0f);
            // Back to the whole picture (the buttons fade out while zoomed in), then the back button.
            game.pinch(Vec2(384, 830), 340.0f, 20.0f, 0.4f);
            game.wait(1.0f);
            game.tap(worldOf(main->getSceneJson()->getSubNode("gameSceneBackBtn")));
            game.wait(1.0f);
            if (screen->isPictureOpen()) {
                state.SkipWithError(("the back button did not close " + target.name).c_str());
                return;
            }
            // Scroll on: a fling down the list and back, a fling of the row the picture came from.
            const float low = game.listBottom() + 150.0f, high = game.listTop() - 150.0f;
            game.drag(Vec2(384, low), Vec2(384, high), 0.15f);
            game.wait(1.5f);
            game.drag(Vec2(384, high), Vec2(384, low), 0.15f);
            game.wait(1.5f);
            // Idle on the gallery until the next opening is due.
            const double due = start + kPerOpening * static_cast<float>(i + 1);
            const double now = engine::Director::getInstance()->getClock().now();
            game.frames(std::max(0, Game::framesFor(static_cast<float>(due - now))));
            game.host().clearCalls();  // the test host's record of call-outs is not the game's memory

            rss.push_back(benchgame::residentMb());
            heap.push_back(benchgame::heapMb());
            const double minute = (engine::Director::getInstance()->getClock().now() - start) / 60.0;
            std::fprintf(stderr, "%7d  %6.1f  %11.1f  %7.1f  %12.1f  %8zu  %s\n", i + 1, minute, rss.back(),
                         heap.back(), benchgame::heapHeldMb(), engine::TextureCache::getInstance()->getTextureCount(),
                         target.name.c_str());
        }
        const auto at = [](const std::vector<double>& v, float opening) { return v[static_cast<size_t>(opening) - 1]; };
        const double rssGrowth = rss.back() - at(rss, kReadAfter);
        const double heapGrowth = heap.back() - at(heap, kReadAfter);
        std::fprintf(stderr, "growth from opening %d to %d: resident %+.1f MB, heap %+.1f MB; %d cells coloured\n",
                     static_cast<int>(kReadAfter), kOpenings, rssGrowth, heapGrowth, coloured);
        state.counters["rss_10_mb"] = at(rss, kReadAfter);
        state.counters["rss_50_mb"] = rss.back();
        state.counters["rss_growth_mb"] = rssGrowth;
        state.counters["heap_10_mb"] = at(heap, kReadAfter);
        state.counters["heap_50_mb"] = heap.back();
        state.counters["heap_growth_mb"] = heapGrowth;
        state.counters["cells_coloured"] = coloured;
    }
}

}  // namespace

BENCHMARK(BM_HourSessionOf50Openings)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_MAIN();
