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
#include "engine/platform/Background.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/SettingsStore.h"
#include "engine/render/GLContext.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "import/HorizontalSlider.h"
#include "import/ImportJob.h"
#include "import/ImportLayer.h"
#include "model/PhotoPipeline.h"
#include "model/detail/FastScan.h"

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

void nextToPicture(benchmark::State& state) {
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

void BM_NextToPicture(benchmark::State& state) {
    nextToPicture(state);
}
BENCHMARK(BM_NextToPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The same on a page without threads: the conversion runs as steps in the frames, within their budget.
void BM_NextToPictureWithoutThreads(benchmark::State& state) {
    Background::setThreadsAllowed(false);
    nextToPicture(state);
    Background::setThreadsAllowed(true);
}
BENCHMARK(BM_NextToPictureWithoutThreads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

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

// The decoded benchmark photo and the import's options for it: the centred square at 80 cells.
struct ImportInput {
    std::shared_ptr<const Image> photo;
    model::PhotoOptions options;
};

const ImportInput& importInput() {
    static const ImportInput input = [] {
        ImportInput in;
        auto image = std::make_shared<Image>();
        image->initWithImageFile(session().photo);
        const int side = std::min(image->getWidth(), image->getHeight());
        in.options = import::ImportJob::options(
            {(image->getWidth() - side) / 2, (image->getHeight() - side) / 2, side, side}, 80);
        in.photo = std::move(image);
        return in;
    }();
    return input;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The conversion alone, in one call.
void BM_Convert(benchmark::State& state) {
    const ImportInput& in = importInput();
    for (auto _ : state) {
        benchmark::DoNotOptimize(model::PhotoPipeline::convert(*in.photo, in.options));
    }
}
BENCHMARK(BM_Convert)->Unit(benchmark::kMillisecond)->UseRealTime();

// The conversion in steps, as a page without threads runs it: the longest step, and the longest of the row batches
// and of the palette's steps.
void BM_ConvertInSteps(benchmark::State& state) {
    using Stage = model::PhotoConversion::Stage;
    const ImportInput& in = importInput();
    double longest = 0.0;
    double rows = 0.0;
    double palette = 0.0;
    int steps = 0;
    for (auto _ : state) {
        model::PhotoConversion conversion(*in.photo, in.options);
        steps = 0;
        for (bool more = true; more;) {
            const Stage stage = conversion.stage();
            const auto start = Clock::now();
            more = conversion.step();
            const double ms = msSince(start);
            ++steps;
            longest = std::max(longest, ms);
            if (stage == Stage::Rows) {
                rows = std::max(rows, ms);
            } else if (stage == Stage::Palette) {
                palette = std::max(palette, ms);
            }
        }
        benchmark::DoNotOptimize(conversion.take());
    }
    state.counters["longest_step_ms"] = longest;
    state.counters["rows_step_ms"] = rows;
    state.counters["palette_step_ms"] = palette;
    state.counters["steps"] = steps;
}
BENCHMARK(BM_ConvertInSteps)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole-image way, which the conversion takes when equal counts meet at the palette's last merge, here forced
// onto the benchmark photo's scaled crop (0) and onto noise of the same size, the most colours there can be (1).
void BM_WholeImageScanInSteps(benchmark::State& state) {
    const ImportInput& in = importInput();
    const model::PhotoResult planned = model::PhotoPipeline::convert(*in.photo, in.options);
    Image image = model::PhotoPipeline::scaleImage(*in.photo, planned.crop, planned.scaledWidth, planned.scaledHeight);
    if (state.range(0) == 1) {
        std::vector<uint8_t> noise(image.getDataLen());
        uint32_t seed = 12345;
        for (uint8_t& byte : noise) {
            seed = seed * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(seed >> 24);
        }
        image = Image();
        image.initWithRawData(planned.scaledWidth, planned.scaledHeight, Image::PixelFormat::RGB888, std::move(noise));
    }
    double longest = 0.0;
    int steps = 0;
    for (auto _ : state) {
        model::detail::ImageScan scan(image, import::ImportJob::kMaxColors, planned.blockSize,
                                      model::detail::ScanPath::FullHeap);
        steps = 0;
        for (bool more = true; more;) {
            const auto start = Clock::now();
            more = scan.step();
            longest = std::max(longest, msSince(start));
            ++steps;
        }
        benchmark::DoNotOptimize(scan.take());
    }
    state.counters["longest_step_ms"] = longest;
    state.counters["steps"] = steps;
}
BENCHMARK(BM_WholeImageScanInSteps)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole import without threads, a step at a time (as the frames run it, without the frames): the longest step,
// and the pieces after the conversion, which are its last five steps.
void BM_ImportInSteps(benchmark::State& state) {
    const ImportInput& in = importInput();
    const std::string writable = FileUtils::getInstance()->getWritablePath();
    Background::setThreadsAllowed(false);
    Background::setBudgetMs(0);  // one step a call
    double longest = 0.0;
    double numberMs = 0.0;
    double longestConversion = 0.0;
    std::vector<double> last(5, 0.0);  // the colouring state, the texts, the gallery image, its PNG, the write
    int steps = 0;
    for (auto _ : state) {
        import::ImportJob job;
        int number = 0;
        job.start(in.photo, in.options, writable,
                  [&number](const import::ImportOutcome& o) { number = o.importNumber; });
        std::vector<double> times;
        while (Background::pendingTasks() > 0) {
            const auto start = Clock::now();
            Background::runSteps();
            times.push_back(msSince(start));
        }
        MainThread::drain();
        steps = static_cast<int>(times.size());
        for (size_t i = 0; i < times.size(); ++i) {
            longest = std::max(longest, times[i]);
            const size_t fromEnd = times.size() - 1 - i;
            if (fromEnd < last.size()) {
                double& piece = last[last.size() - 1 - fromEnd];
                piece = std::max(piece, times[i]);
            } else if (i == 0) {
                numberMs = std::max(numberMs, times[i]);  // the first step takes the import number
            } else {
                longestConversion = std::max(longestConversion, times[i]);
            }
        }
        state.PauseTiming();
        if (number > 0) {
            import::ImportJob::removeFiles(writable, number);
        }
        state.ResumeTiming();
    }
    Background::setBudgetMs(Background::kDefaultBudgetMs);
    Background::setThreadsAllowed(true);
    state.counters["longest_step_ms"] = longest;
    state.counters["number_ms"] = numberMs;
    state.counters["conversion_step_ms"] = longestConversion;
    state.counters["state_ms"] = last[0];
    state.counters["texts_ms"] = last[1];
    state.counters["thumbnail_ms"] = last[2];
    state.counters["png_ms"] = last[3];
    state.counters["write_ms"] = last[4];
    state.counters["steps"] = steps;
}
BENCHMARK(BM_ImportInSteps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
