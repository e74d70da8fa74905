// Preloading a layout that names 100 images of 256 x 256: the workers decode them while the main thread runs
// frames, uploading the textures as they arrive. Reports the worst main-thread frame, both as the main thread's own
// CPU time (the engine work of that frame) and as wall time, next to the same frames run with nothing to preload.
// Frames are paced at 60 a second, as in the game. Run with threads (/1) and without them (/0), where the decodes are
// main-thread steps between frames, a few rows of a picture each.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/director/Director.h"
#include "engine/platform/Background.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/MainThread.h"
#include "engine/render/GLContext.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"
#include "framework/preload/KZLayerJsonPreload.h"

namespace {

using namespace engine;

constexpr int kImages = 100;
constexpr int kSide = 256;
constexpr float kFrame = 1.0f / 60.0f;

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double wallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Setup {
    std::unique_ptr<GLContext> context = GLContext::createOffscreen();
    std::unique_ptr<Renderer> renderer = context ? Renderer::create() : nullptr;
    std::string dir;
    RefPtr<Scene> scene;

    Setup() {
        if (!renderer) {
            return;
        }
        dir = (std::filesystem::temp_directory_path() / "pixelart-preload-bench").string() + "/";
        std::filesystem::create_directories(dir);
        // Noisy pictures, so that decoding costs what a real picture does.
        std::string children;
        uint32_t seed = 12345;
        for (int i = 0; i < kImages; ++i) {
            std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 4);
            for (size_t p = 0; p < pixels.size(); ++p) {
                seed = seed * 1664525u + 1013904223u;
                pixels[p] = (p % 4 == 3) ? 255 : static_cast<uint8_t>((seed >> 24) & 0xf0);
            }
            Image image;
            image.initWithRawData(kSide, kSide, Image::PixelFormat::RGBA8888, std::move(pixels));
            const std::string name = "pic" + std::to_string(i) + ".png";
            image.saveToFile(dir + name);
            children += std::string(i ? "," : "") + "{\"ctype\": \"SpriteObjectData\", \"FileData\": {\"Path\": \"" +
                        dir + name + "\"}}";
        }
        FILE* f = std::fopen((dir + "layout.json").c_str(), "wb");
        const std::string layout =
            "{\"Content\": {\"Content\": {\"ObjectData\": {\"ctype\": \"LayerObjectData\", "
            "\"Children\": [" +
            children + "]}}}}";
        std::fwrite(layout.data(), 1, layout.size(), f);
        std::fclose(f);

        Director* d = Director::getInstance();
        d->setDesignResolutionSize(768, 1663, ResolutionPolicy::NO_BORDER);
        d->setFrameSize(768, 1663);
        MainThread::setCurrentAsMain();
        scene = Scene::create();
        d->runWithScene(scene.get());
        d->mainLoop(0.0f);
    }
    ~Setup() { std::filesystem::remove_all(dir); }
};

Setup& setup() {
    static Setup s;
    return s;
}

struct Frames {
    double worstCpu = 0.0, worstWall = 0.0, totalCpu = 0.0;
    int count = 0;
    void frame() {
        const double c0 = threadCpuMs();
        const double w0 = wallMs();
        Director::getInstance()->mainLoop(kFrame);
        const double cpu = threadCpuMs() - c0;
        worstCpu = std::max(worstCpu, cpu);
        worstWall = std::max(worstWall, wallMs() - w0);
        totalCpu += cpu;
        ++count;
        // Paced like the game's loop: what arrives during the rest of the frame waits for the next one.
        const double left = 1000.0 * kFrame - (wallMs() - w0);
        if (left > 0.0) {
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(left));
        }
    }
};

void BM_PreloadHundredImagesWhileRunningFrames(benchmark::State& state) {
    Setup& s = setup();
    if (!s.renderer) {
        state.SkipWithError("no GL");
        return;
    }
    Background::setThreadsAllowed(state.range(0) != 0);
    Frames during, idle;
    for (auto _ : state) {
        TextureCache::getInstance()->removeAllTextures();
        bool done = false;
        framework::KZLayerJsonPreload::getInstance()->asyncPreload(s.dir + "layout.json", nullptr,
                                                                   [&](const std::string&, void*) { done = true; });
        while (!done) {
            during.frame();
        }
        state.PauseTiming();
        for (int i = 0; i < 20; ++i) {
            idle.frame();
        }
        state.ResumeTiming();
        if (TextureCache::getInstance()->getTextureCount() < static_cast<size_t>(kImages)) {
            state.SkipWithError("not every image was loaded");
            break;
        }
    }
    Background::setThreadsAllowed(true);
    state.counters["worst_frame_cpu_ms"] = during.worstCpu;
    state.counters["worst_frame_wall_ms"] = during.worstWall;
    state.counters["mean_frame_cpu_ms"] = during.totalCpu / std::max(1, during.count);
    state.counters["idle_worst_frame_cpu_ms"] = idle.worstCpu;
    state.counters["frames_per_preload"] = static_cast<double>(during.count) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PreloadHundredImagesWhileRunningFrames)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
BENCHMARK_MAIN();
