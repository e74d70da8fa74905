// Scrolling the pictures tab of the real game on the offscreen GL: flings and slow drags down all the category rows
// and back, then flings of one category row to its end and back, by touches through the window input, with the
// frames paced at 60 a second of wall time so the loader thread decodes beside them as on a device. The tiles'
// images are dropped from the cache and the tab rebuilt first (as at start-up), so they arrive while the list
// moves. Reported: each frame's engine work on the main thread (input, updates, actions, visit and draw submission;
// thread CPU time) as median, 99th percentile and largest, and the longest frame that took arrived images in (wall
// time, with their upload). Targets: work under 2 ms a frame, no frame with arrivals over 4 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "engine/render/TextureCache.h"
#include "framework/scroll/KZScrollLayer.h"
#include "framework/touch/KZBase.h"
#include "scenes/GameUtils.h"
#include "scenes/P001.h"

namespace {

using benchgame::FrameSample;
using benchgame::Game;
using engine::Vec2;

/// Every picture the pictures tab shows, by its tiles' names.
std::vector<std::string> tilePictures(const Game& game) {
    std::vector<std::string> names;
    for (const auto& row : game.main()->getCategoryList()->getItems()) {
        auto* list = row->getContentNode()->getChildByName<framework::KZScrollLayer>("picScrollLayer");
        if (list == nullptr) {
            continue;
        }
        for (const auto& column : list->getItems()) {
            for (engine::Node* tile : column->getContentNode()->getChildren()) {
                framework::KZBase* base = framework::KZBase::convertToKZBase(tile);
                if (tile->isVisible() && base != nullptr && !base->getUserString().empty()) {
                    names.push_back(base->getUserString());
                }
            }
        }
    }
    return names;
}

/// The category row whose middle is nearest the middle of the list area.
framework::KZScrollLayer* middleRow(const Game& game) {
    const float middle = (game.listBottom() + game.listTop()) / 2;
    framework::KZScrollLayer* best = nullptr;
    float bestDistance = 1e9f;
    for (const auto& row : game.main()->getCategoryList()->getItems()) {
        auto* list = row->getContentNode()->getChildByName<framework::KZScrollLayer>("picScrollLayer");
        if (list == nullptr || list->getItemCount() < 4) {
            continue;
        }
        const float y = Game::centreOf(list->getItems()[0]->getContentNode()).y;
        if (std::abs(y - middle) < bestDistance) {
            bestDistance = std::abs(y - middle);
            best = list;
        }
    }
    return best;
}

void BM_GalleryScroll(benchmark::State& state) {
    const std::string scratch = (std::filesystem::temp_directory_path() / "pixelart-bench-gallery-scroll").string();
    for (auto _ : state) {
        Game game(scratch);
        if (!game.boot()) {
            state.SkipWithError("the game did not reach its gallery with the offscreen GL");
            return;
        }
        scenes::P001* main = game.main();
        framework::KZVScrollLayer* list = main->getCategoryList();
        const std::vector<std::string> pictures = tilePictures(game);
        for (const std::string& name : pictures) {
            engine::TextureCache::getInstance()->removeTextureForKey(scenes::GameUtils::getPicFilePath(name));
        }
        main->onServerTimeSync();  // rebuilds the tab: every tile asks for its image again
        game.setPaced(true);
        // The first frame of the new rows lays out their labels: the rebuild's cost, not the scrolling's.
        const FrameSample rebuilt = game.frame();
        game.record(true);

        const float x = 384.0f;
        const float low = game.listBottom() + 150.0f;
        const float high = game.listTop() - 150.0f;
        const float top = list->getPositionY();
        // Down the whole list with flings (a release within 300 ms flings on) and slow drags, then back up.
        for (int i = 0; i < 8; ++i) {
            game.drag(Vec2(x, low), Vec2(x, high), 0.15f);
            game.wait(0.8f);
        }
        const float bottom = list->getPositionY();
        game.drag(Vec2(x, high), Vec2(x, low), 1.0f);
        game.wait(0.3f);
        game.drag(Vec2(x, low), Vec2(x, high), 1.0f);
        game.wait(0.3f);
        for (int i = 0; i < 8; ++i) {
            game.drag(Vec2(x, high), Vec2(x, low), 0.15f);
            game.wait(0.8f);
        }
        // One category row to its end and back, flung.
        framework::KZScrollLayer* row = middleRow(game);
        float rowTravel = 0.0f;
        if (row != nullptr) {
            const float y = Game::centreOf(row->getItems()[0]->getContentNode()).y;
            const float start = row->getPositionX();
            for (int i = 0; i < 4; ++i) {
                game.drag(Vec2(680, y), Vec2(120, y), 0.15f);
                game.wait(0.8f);
            }
            rowTravel = start - row->getPositionX();
            for (int i = 0; i < 4; ++i) {
                game.drag(Vec2(120, y), Vec2(680, y), 0.15f);
                game.wait(0.8f);
            }
        }
        game.wait(0.5f);
        if (bottom - top < 1000.0f || rowTravel < 500.0f) {
            std::fprintf(stderr, "list moved %.0f, row moved %.0f\n", bottom - top, rowTravel);
            state.SkipWithError("the gestures did not scroll the list and the row");
            return;
        }

        std::vector<double> work;
        double stallWall = 0, stallCpu = 0;
        int uploads = 0, arrivalFrames = 0, mostInOneFrame = 0;
        for (const FrameSample& s : game.samples()) {
            work.push_back(s.cpuMs);
            if (s.uploads > 0) {
                ++arrivalFrames;
                uploads += s.uploads;
                mostInOneFrame = std::max(mostInOneFrame, s.uploads);
                stallWall = std::max(stallWall, s.wallMs);
                stallCpu = std::max(stallCpu, s.cpuMs);
            }
        }
        if (std::getenv("PIXELART_BENCH_FRAMES") != nullptr) {  // every frame, for a closer look
            for (size_t i = 0; i < game.samples().size(); ++i) {
                const FrameSample& s = game.samples()[i];
                std::fprintf(stderr, "F %zu %.3f %.3f %d\n", i, s.cpuMs, s.wallMs, s.uploads);
            }
        }
        const benchgame::Spread spread = benchgame::spreadOf(work);
        std::fprintf(stderr,
                     "gallery scroll: %zu frames, %zu pictures, list travel %.0f, row travel %.0f\n"
                     "  engine work (cpu): median %.3f ms, p99 %.3f ms, max %.3f ms\n"
                     "  images: %d arrived over %d frames (at most %d in one), longest such frame %.3f ms wall "
                     "(%.3f ms cpu)\n"
                     "  the first frame after the rebuild: %.3f ms cpu, %d images\n",
                     game.samples().size(), pictures.size(), bottom - top, rowTravel, spread.median, spread.p99,
                     spread.max, uploads, arrivalFrames, mostInOneFrame, stallWall, stallCpu, rebuilt.cpuMs,
                     rebuilt.uploads);
        state.counters["work_median_ms"] = spread.median;
        state.counters["work_p99_ms"] = spread.p99;
        state.counters["work_max_ms"] = spread.max;
        state.counters["stall_ms"] = stallWall;
        state.counters["images"] = uploads;
        state.counters["most_images_frame"] = mostInOneFrame;
        state.counters["frames"] = static_cast<double>(game.samples().size());
    }
}

}  // namespace

BENCHMARK(BM_GalleryScroll)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_MAIN();
