// A board's frame through the scene graph: 100 x 100 cells as 40,000 sprites in 5 sprite batches (cell squares,
// colour overlays, two number digits, grid marks), visited into the renderer and drawn.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/GLContext.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/RenderContext.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"

namespace {

using namespace engine;

constexpr int kSide = 100;

struct Board {
    std::unique_ptr<GLContext> context = GLContext::createOffscreen();
    std::unique_ptr<Renderer> renderer = context ? Renderer::create() : nullptr;
    std::unique_ptr<AutoreleasePool> pool = std::make_unique<AutoreleasePool>();
    RefPtr<RenderTarget> target;
    RefPtr<Node> root;
    int sprites = 0;

    Board() {
        if (!renderer) {
            return;
        }
        target = RenderTarget::create(400, 400);
        root = Node::create();
        std::vector<uint8_t> pixels(16 * 16 * 4, 255);
        // Cells 4 points wide: the whole board fits the target, so filling costs little and the figure is the
        // scene and renderer work.
        auto addBatch = [&](int count, float inset, Rect rect) {
            RefPtr<Texture2D> texture = Texture2D::createWithRGBA(pixels.data(), 16, 16, true);
            SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture.get(), static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) {
                Sprite* s = Sprite::createWithTexture(texture.get(), rect);
                s->setScale((4.0f - inset) / rect.size.width);
                s->setPosition(static_cast<float>(i % kSide) * 4.0f + 2.0f,
                               static_cast<float>(i / kSide) * 4.0f + 2.0f);
                s->setColor(Color3B(static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13), 200));
                batch->addChild(s);
            }
            root->addChild(batch);
            sprites += count;
        };
        addBatch(kSide * kSide, 0.0f, Rect(0, 0, 16, 16));     // cell squares
        addBatch(kSide * kSide, 0.5f, Rect(0, 0, 16, 16));     // colour overlays
        addBatch(kSide * kSide, 2.0f, Rect(0, 0, 8, 16));      // first digits
        addBatch(kSide * kSide / 2, 2.5f, Rect(8, 0, 8, 16));  // second digits
        addBatch(kSide * kSide / 2, 3.0f, Rect(0, 0, 4, 4));   // grid marks
    }
};

Board& board() {
    static Board b;
    return b;
}

// visit_ms: walking the tree and queueing the batches; render_engine_ms: render() less the time inside the GL
// (sorting, batching, state); gl_ms: inside the GL's upload and draw calls (software rasterising here).
void frame(benchmark::State& state, bool moving) {
    Board& b = board();
    if (!b.renderer || !b.target) {
        state.SkipWithError("no GL context");
        return;
    }
    double visit = 0.0, render = 0.0, driver = 0.0;
    float x = 0.0f;
    for (auto _ : state) {
        if (moving) {
            // A pan changes every world transform, so every sprite recomputes its quad.
            x = x == 0.0f ? 0.5f : 0.0f;
            b.root->setPositionX(x);
        }
        const auto t0 = std::chrono::steady_clock::now();
        b.target->begin(*b.renderer);
        RenderContext::visitInto(*b.renderer, *b.root);
        b.target->end(*b.renderer);
        const auto t1 = std::chrono::steady_clock::now();
        b.renderer->render();
        const auto t2 = std::chrono::steady_clock::now();
        visit += std::chrono::duration<double>(t1 - t0).count();
        render += std::chrono::duration<double>(t2 - t1).count();
        driver += b.renderer->getStats().driverSeconds;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["sprites"] = b.sprites;
    state.counters["drawCalls"] = b.renderer->getStats().drawCalls;
    state.counters["quads"] = b.renderer->getStats().quads;
    state.counters["visit_ms"] = 1e3 * visit / n;
    state.counters["render_engine_ms"] = 1e3 * (render - driver) / n;
    state.counters["gl_ms"] = 1e3 * driver / n;
}

void BM_BoardFrameStill(benchmark::State& state) {
    frame(state, false);
}
BENCHMARK(BM_BoardFrameStill)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BoardFramePanned(benchmark::State& state) {
    frame(state, true);
}
BENCHMARK(BM_BoardFramePanned)->Unit(benchmark::kMillisecond)->UseRealTime();

// The walk alone: with a plain DrawContext nothing is queued, so this is the scene graph's share of visit_ms.
void BM_BoardWalkWithoutDrawing(benchmark::State& state) {
    Board& b = board();
    if (!b.root) {
        state.SkipWithError("no GL context");
        return;
    }
    DrawContext context;
    for (auto _ : state) {
        b.root->visit(context);
    }
}
BENCHMARK(BM_BoardWalkWithoutDrawing)->Unit(benchmark::kMillisecond);

// Visiting into the renderer's queue without drawing (no GL work in flight): the drawing nodes' share of the CPU.
void BM_BoardVisitIntoQueue(benchmark::State& state) {
    Board& b = board();
    if (!b.root) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state) {
        RenderContext::visitInto(*b.renderer, *b.root);
        b.renderer->discardQueued();
    }
}
BENCHMARK(BM_BoardVisitIntoQueue)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
