// Building a screen from a 2.x layout file. Target: a screen of 300 nodes (sprites, buttons, labels, coloured
// panels) read, parsed, built and entered in the name table in under 5 ms, with the parse and the build reported
// apart. Textures are decoded once and then come from the texture cache, as on a real screen change.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/json/Json.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/GLContext.h"
#include "engine/render/Renderer.h"
#include "framework/layout/KZLayerJson2x.h"

namespace {

constexpr const char* kScreen = "layouts/screen300.json";

struct Setup {
    std::unique_ptr<engine::GLContext> context = engine::GLContext::createOffscreen();
    std::unique_ptr<engine::Renderer> renderer = context ? engine::Renderer::create() : nullptr;
    std::string bytes;

    Setup() {
        engine::Director::getInstance()->setDesignResolutionSize(768, 1663, engine::ResolutionPolicy::NO_BORDER);
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->addSearchPath(PIXELART_TESTDATA "/");
        files->addSearchPath(PIXELART_RESOURCES "/");
        bytes = framework::KZLayerJson::readJsonFileData(kScreen);
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

void BM_LayoutParse(benchmark::State& state) {
    const std::string& bytes = setup().bytes;
    for (auto _ : state) {
        engine::JsonDocument document;
        benchmark::DoNotOptimize(document.parse(bytes));
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_LayoutParse)->Unit(benchmark::kMillisecond);

void BM_LayoutBuild(benchmark::State& state) {
    engine::JsonDocument document;
    if (!document.parse(setup().bytes)) {
        state.SkipWithError("screen300.json does not parse");
        return;
    }
    int nodes = 0;
    for (auto _ : state) {
        engine::RefPtr<framework::KZLayerJson2x> layout(new framework::KZLayerJson2x());
        layout->release();
        layout->initFromJson(document, kScreen);
        nodes = layout->getSubNodeCount();
        layout = nullptr;
        engine::AutoreleasePool::current().clear();
    }
    state.counters["nodes"] = nodes;
}
BENCHMARK(BM_LayoutBuild)->Unit(benchmark::kMillisecond);

void BM_LayoutReadParseBuild(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        benchmark::DoNotOptimize(framework::KZLayerJson2x::create(kScreen));
        // The frame's pool drain frees the screen again, as a replaced screen would be.
        engine::AutoreleasePool::current().clear();
    }
}
BENCHMARK(BM_LayoutReadParseBuild)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    engine::setLogSink([](engine::LogLevel level, const std::string& tag, const std::string& message) {
        if (level == engine::LogLevel::Error) {
            std::fprintf(stderr, "%s: %s\n", tag.c_str(), message.c_str());
        }
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
