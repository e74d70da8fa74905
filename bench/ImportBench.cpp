// The photo import. Targets: from "Next" on the difficulty page to the result callback for a 4000 x 3000 JPEG at 80
// cells under 150 ms wall, with the main thread busy under 8 ms in any frame ("max_frame_ms"); the mosaic preview's
// update when the slider's rounded value changes under 1 ms of CPU.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/SettingsStore.h"
#include "engine/render/GLContext.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "import/HorizontalSlider.h"
#include "import/ImportLayer.h"

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

struct Session {
    std::unique_ptr<GLContext> context = GLContext::createOffscreen();
    std::unique_ptr<Renderer> renderer = context ? Renderer::create() : nullptr;
    std::string dir;
    std::string photo;
    RefPtr<Scene> scene;

    Session() {
        dir = (std::filesystem::temp_directory_path() / "pixelart-bench-import").string();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir + "/writable");
        FileUtils* files = FileUtils::getInstance();
        files->addSearchPath(PIXELART_RESOURCES "/");
        files->setWritablePath(dir + "/writable/");
        SettingsStore::openInstanceAt(dir + "/settings.sqlite");
        // A 4000 x 3000 camera-sized photo with gradients and edges.
        const int w = 4000;
        const int h = 3000;
        std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
                p[0] = static_cast<uint8_t>(x * 255 / w);
                p[1] = static_cast<uint8_t>(y * 255 / h);
                p[2] = static_cast<uint8_t>(((x / 311) + (y / 197)) % 2 ? 220 : 40);
            }
        }
        Image image;
        image.initWithRawData(w, h, Image::PixelFormat::RGB888, std::move(px));
        photo = dir + "/photo.jpg";
        image.saveToFile(photo);
        Director* d = Director::getInstance();
        d->setDesignResolutionSize(768, 1663, ResolutionPolicy::NO_BORDER);
        d->setFrameSize(768, 1663);
        scene = Scene::create();
        d->runWithScene(scene.get());
        d->mainLoop(0.0f);
    }
};

Session& session() {
    static Session s;
    return s;
}

// A fresh overlay on the difficulty page at `cells` across.
import::ImportLayer* openAtDifficulty(int cells){Session& s = session();
import::ImportLayer* layer = import::ImportLayer::create(2, s.photo);
if (layer == nullptr) {
    return nullptr;
}
s.scene->addChild(layer);
Director* d = Director::getInstance();
d->mainLoop(1.0f / 60);
layer->onClipNextButtonClick();
for (int i = 0; i < 45; ++i) {
    d->mainLoop(1.0f / 60);
}
layer->getSlider()->setSliderValue(static_cast<float>(cells));
layer->onDiffcultySliderUpdate();
return layer;
}  // namespace

void BM_NextToPicture(benchmark::State& state) {
    if (!session().renderer) {
        state.SkipWithError("no GL ES 2.0 context");
        return;
    }
    Director* d = Director::getInstance();
    double worstFrameMs = 0.0;
    double worstClickMs = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        bool done = false;
        import::ImportLayer* layer = openAtDifficulty(80);
        if (layer == nullptr) {
            state.SkipWithError("the overlay could not be made");
            return;
        }
        layer->setGotPictureCallBack([&done](const std::string&) { done = true; });
        state.ResumeTiming();
        auto start = Clock::now();
        layer->onDifficultyNextButtonClick();
        const double clickMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        worstClickMs = std::max(worstClickMs, clickMs);
        worstFrameMs = std::max(worstFrameMs, clickMs);
        while (!done) {
            const auto frameStart = Clock::now();
            d->mainLoop(1.0f / 60);
            worstFrameMs =
                std::max(worstFrameMs, std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count());
        }
        state.PauseTiming();
        for (int i = 0; i < 120; ++i) {
            d->mainLoop(1.0f / 60);  // the overlay fades and goes
        }
        state.ResumeTiming();
    }
    state.counters["max_frame_ms"] = worstFrameMs;
    state.counters["click_ms"] = worstClickMs;
}
BENCHMARK(BM_NextToPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_PreviewUpdate(benchmark::State& state) {
    if (!session().renderer) {
        state.SkipWithError("no GL ES 2.0 context");
        return;
    }
    import::ImportLayer* layer = openAtDifficulty(50);
    if (layer == nullptr) {
        state.SkipWithError("the overlay could not be made");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        layer->getSlider()->setSliderValue(static_cast<float>(30 + (i++ % 51)));
        layer->onDiffcultySliderUpdate();
    }
    layer->cancel();
}
BENCHMARK(BM_PreviewUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
