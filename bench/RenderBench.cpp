// Renderer CPU cost of a board-sized frame: quads queued one command per sprite, in runs of one texture each.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/GLContext.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/text/BitmapFont.h"
#include "engine/render/text/TextLayout.h"

namespace {

using namespace engine;

struct Fixture {
    std::unique_ptr<GLContext> context = GLContext::createOffscreen();
    std::unique_ptr<Renderer> renderer = context ? Renderer::create() : nullptr;
    std::vector<RefPtr<Texture2D>> textures;
    RefPtr<RenderTarget> target;

    Fixture() {
        if (!renderer) {
            return;
        }
        const uint8_t pixels[4 * 4 * 4] = {};
        for (int i = 0; i < 5; ++i) {
            textures.emplace_back(Texture2D::createWithRGBA(pixels, 4, 4, true));
        }
        target = RenderTarget::create(256, 256);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

/// One frame: `count` single-quad commands (as sprites queue them) in 5 runs of one texture, then render().
void queueFrame(Fixture& f, int count, const std::vector<Quad>& quads) {
    Renderer& r = *f.renderer;
    f.target->begin(r);
    const int perBatch = count / 5;
    for (int i = 0; i < count; ++i) {
        QuadCommand cmd;
        cmd.texture = f.textures[static_cast<size_t>(std::min(4, i / perBatch))].get();
        cmd.quads = &quads[static_cast<size_t>(i)];
        cmd.quadCount = 1;
        r.addQuads(cmd);
    }
    f.target->end(r);
}

std::vector<Quad> boardQuads(int count) {
    // Small cells over the target, as a zoomed-out board draws them; the fill cost stays low so the figure is the
    // renderer's own work.
    std::vector<Quad> quads;
    quads.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(i % 200), y = static_cast<float>((i / 200) % 200);
        quads.push_back(Quad::make(Rect(x, y, 1.0f, 1.0f), Rect(0, 0, 1, 1), Color4B::WHITE));
    }
    return quads;
}

// The fixture for a frame benchmark, or null (the run skipped) when there is no GL context.
Fixture* frameFixture(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.renderer || !f.target) {
        state.SkipWithError("no GL context");
        return nullptr;
    }
    return &f;
}

void BM_RendererFrame(benchmark::State& state) {
    Fixture* f = frameFixture(state);
    if (f == nullptr) {
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const std::vector<Quad> quads = boardQuads(count);
    double renderSeconds = 0.0, driverSeconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        queueFrame(*f, count, quads);
        f->renderer->render();
        renderSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        driverSeconds += f->renderer->getStats().driverSeconds;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["drawCalls"] = f->renderer->getStats().drawCalls;
    state.counters["quads"] = f->renderer->getStats().quads;
    // engine_ms: queueing, sorting, batching and GL state of the frame; gl_ms: inside the GL's upload and draw
    // calls, which a software GL spends rasterising.
    state.counters["engine_ms"] = 1e3 * (renderSeconds - driverSeconds) / n;
    state.counters["gl_ms"] = 1e3 * driverSeconds / n;
}
BENCHMARK(BM_RendererFrame)->Arg(10000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Queueing alone (what the scene visit adds per sprite), without GL.
void BM_QueueOnly(benchmark::State& state) {
    Fixture* f = frameFixture(state);
    if (f == nullptr) {
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const std::vector<Quad> quads = boardQuads(count);
    for (auto _ : state) {
        queueFrame(*f, count, quads);
        f->renderer->discardQueued();
    }
}
BENCHMARK(BM_QueueOnly)->Arg(40000)->Unit(benchmark::kMillisecond);

// One long word laid out in a narrow fixed width, broken between characters (no GL needed).
void BM_LayoutLongWord(benchmark::State& state) {
    RefPtr<BitmapFont> font = BitmapFont::createWithText(
        "common lineHeight=10 base=8 scaleW=16 scaleH=16\nchar id=119 x=0 y=0 width=8 height=8 xadvance=9\n", "",
        nullptr);
    const std::string word(static_cast<size_t>(state.range(0)), 'w');
    TextLayoutOptions options;
    options.dimensions = Size(30, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(layoutText(*font, word, options));
    }
}
BENCHMARK(BM_LayoutLongWord)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
