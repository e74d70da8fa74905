// The colouring board's node on a 100 x 100 picture of 50 colours on the offscreen GL: building it (sprite batches
// for the numbers, the highlights, the grey preview and the painted cells), a frame at the smallest zoom, halfway
// through the fade and at full detail drawn into a 768 x 1663 target (the design size), and selecting a number.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "BoardPicture.h"
#include "board/PixelDisplay.h"
#include "data/GameSaveData.h"
#include "engine/base/Ref.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "engine/render/GLContext.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/RenderContext.h"
#include "model/PixelMap.h"

namespace {

using namespace engine;

using bench::kSide;
using bench::makePicture;

constexpr int kWidth = 768;
constexpr int kHeight = 1663;

struct Setup {
    std::string dir;
    std::unique_ptr<GLContext> context = GLContext::createOffscreen();
    std::unique_ptr<Renderer> renderer = context ? Renderer::create() : nullptr;
    std::unique_ptr<AutoreleasePool> pool = std::make_unique<AutoreleasePool>();
    RefPtr<RenderTarget> target;
    // The colouring screen's fit of a 100 x 100 board: (768 - 100) / 12800.
    float minScale = (static_cast<float>(kWidth) - 100.0f) / (128.0f * kSide);

    Setup() {
        char pattern[] = "/tmp/pixelart-bench-boardview-XXXXXX";
        dir = ::mkdtemp(pattern) ? std::string(pattern) + "/" : std::string("/tmp/");
        FileUtils::getInstance()->setResourceRoot(PIXELART_RESOURCES);
        FileUtils::getInstance()->setWritablePath(dir + "writable/");
        SettingsStore::openInstanceAt(dir + "settings.sqlite");
        // Made here so it outlives this static (statics die in reverse order of completion) for the destructor.
        data::GameSaveData::getInstance();
        if (renderer) {
            target = RenderTarget::create(kWidth, kHeight);
        }
    }
    ~Setup() {
        data::GameSaveData::destroy();
        SettingsStore::destroyInstance();
        FileUtils::removeDirectory(dir);
    }

    board::PixelDisplay* makeBoard() {
        auto image = makePicture();
        auto map = std::make_unique<model::PixelMap>(*image);
        return board::PixelDisplay::create(128, std::move(image), std::move(map), minScale, 1.0f,
                                           Rect(0, 0, kWidth, kHeight), 0.1f);
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

void BM_BoardViewBuild(benchmark::State& state) {
    Setup& s = setup();
    if (!s.renderer) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state) {
        RefPtr<board::PixelDisplay> board = s.makeBoard();
        benchmark::DoNotOptimize(board.get());
        state.PauseTiming();
        board = nullptr;
        s.pool->clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BoardViewBuild)->Unit(benchmark::kMillisecond);

// One frame of the board in a host layer at the zoom `scale`, panned to the picture's middle (every sprite's
// transform changes each frame, as while panning). visit_ms: walking the tree into the queue; render_engine_ms:
// render() less the GL; gl_ms: inside the GL (software rasterising). A third of the cells are painted.
void frame(benchmark::State& state, float scale) {
    Setup& s = setup();
    if (!s.renderer) {
        state.SkipWithError("no GL context");
        return;
    }
    RefPtr<Node> root = Node::create();
    Node* host = Node::create();
    root->addChild(host);
    board::PixelDisplay* board = s.makeBoard();
    host->addChild(board);
    board->updateTutorialLayerByPenIndex(1);
    for (int i = 0; i < kSide * kSide; i += 3) {
        board->coloringBlockByWorldPos(
            board->convertToWorldSpace(Vec2((i % kSide + 0.5f) * 128.0f, (i / kSide + 0.5f) * 128.0f)), false);
    }
    host->setScale(scale);
    board->updateLayersByScale(scale);
    const float half = 64.0f * kSide * scale;
    double visit = 0.0, render = 0.0, driver = 0.0;
    float nudge = 0.0f;
    for (auto _ : state) {
        nudge = nudge == 0.0f ? 0.5f : 0.0f;
        host->setPosition(Vec2(kWidth * 0.5f - half + nudge, kHeight * 0.5f - half));
        const auto t0 = std::chrono::steady_clock::now();
        s.target->begin(*s.renderer);
        RenderContext::visitInto(*s.renderer, *root);
        s.target->end(*s.renderer);
        const auto t1 = std::chrono::steady_clock::now();
        s.renderer->render();
        const auto t2 = std::chrono::steady_clock::now();
        visit += std::chrono::duration<double>(t1 - t0).count();
        render += std::chrono::duration<double>(t2 - t1).count();
        driver += s.renderer->getStats().driverSeconds;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["drawCalls"] = s.renderer->getStats().drawCalls;
    state.counters["quads"] = s.renderer->getStats().quads;
    state.counters["visit_ms"] = 1e3 * visit / n;
    state.counters["render_engine_ms"] = 1e3 * (render - driver) / n;
    state.counters["engine_cpu_ms"] = 1e3 * (visit + render - driver) / n;
    state.counters["gl_ms"] = 1e3 * driver / n;
    root = nullptr;
    s.pool->clear();
}

void BM_BoardViewFrameMinZoom(benchmark::State& state) {
    frame(state, setup().minScale);
}
BENCHMARK(BM_BoardViewFrameMinZoom)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BoardViewFrameFading(benchmark::State& state) {
    const float min = setup().minScale;
    frame(state, min + (min + 0.9f * 0.1f - min) * 0.5f);
}
BENCHMARK(BM_BoardViewFrameFading)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BoardViewFrameFullDetail(benchmark::State& state) {
    frame(state, 1.0f);
}
BENCHMARK(BM_BoardViewFrameFullDetail)->Unit(benchmark::kMillisecond)->UseRealTime();

// Selecting a number and showing its cells' highlight (and the next frame's walk of it is in the frames above).
void BM_BoardViewSelectNumber(benchmark::State& state) {
    Setup& s = setup();
    if (!s.renderer) {
        state.SkipWithError("no GL context");
        return;
    }
    RefPtr<board::PixelDisplay> board = s.makeBoard();
    int n = 1;
    for (auto _ : state) {
        n = n == 1 ? 2 : 1;
        board->updateTutorialLayerByPenIndex(n);
    }
    board = nullptr;
    s.pool->clear();
}
BENCHMARK(BM_BoardViewSelectNumber)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
