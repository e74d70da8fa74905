// Whole headless sessions through the app host: 60 s of virtual time at 60 frames a second (3,600 frames, each
// dispatched, stepped, visited, queued and sent to Mesa's software GL for the 768 x 1663 frame, pixels filled
// only where a screenshot reads them). Target: a 1,000-node scene under 10 s of wall time; the showcase shell and
// a session that fills every frame are measured beside it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "PixelArtApp.h"
#include "engine/actions/ActionInterval.h"
#include "engine/app/AppRunner.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace {

using namespace engine;

constexpr const char* kSessionScript = "wait 60\nquit\n";

std::string writeScript() {
    const std::string path = (std::filesystem::temp_directory_path() / "pixelart-bench-session.txt").string();
    FileUtils::writeFileAtomically(path, kSessionScript);
    return path;
}

/// 1,000 nodes: a background layer and 999 small sprites, each turning and drifting with its own actions.
class ThousandNodeApp : public Application {
public:
    bool applicationDidFinishLaunching() override {
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B{240, 240, 245, 255}));
        const uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        Texture2D* texture = Texture2D::createWithRGBA(white, 2, 2, true);
        for (int i = 0; i < 999; ++i) {
            Sprite* sprite = Sprite::createWithTexture(texture, Rect(0, 0, 2, 2));
            sprite->setContentSize(Size(18, 18));
            sprite->setColor(Color3B{static_cast<uint8_t>(i * 37), static_cast<uint8_t>(i * 91), 160});
            sprite->setPosition(static_cast<float>(20 + (i % 37) * 20), static_cast<float>(40 + (i / 37) * 58));
            sprite->runAction(RepeatForever::create(RotateBy::create(2.0f, 360)));
            sprite->runAction(RepeatForever::create(
                Sequence::create({MoveBy::create(1.5f, Vec2(10, 20)), MoveBy::create(1.5f, Vec2(-10, -20))})));
            scene->addChild(sprite);
        }
        Director::getInstance()->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

template <typename App>
void runSession(benchmark::State& state, bool drawEveryFrame = false) {
    setenv("PIXELART_RESOURCES", PIXELART_RESOURCES, 0);
    AppOptions options;
    options.headless = true;
    options.scriptFile = writeScript();
    options.drawEveryFrame = drawEveryFrame;
    int frames = 0;
    for (auto _ : state) {
        App app;
        const AppRunResult result = runApp(options, pixelart::PixelArtApp::identity(), app, "");
        if (result.exitCode != 0) {
            state.SkipWithError("the session failed");
            return;
        }
        frames = result.frames;
    }
    state.counters["frames"] = frames;
    state.counters["ms_per_frame"] = benchmark::Counter(frames * static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Session60s_1000Nodes(benchmark::State& state) {
    runSession<ThousandNodeApp>(state);
}
/// The engine showcase the app runs with --showcase.
class ShowcaseApp : public pixelart::PixelArtApp {
public:
    ShowcaseApp() { setShowcaseMode(true); }
};

void BM_Session60s_Showcase(benchmark::State& state) {
    runSession<ShowcaseApp>(state);
}
// The same with the pixels of every frame filled (what a window costs with software GL): for comparison.
void BM_Session60s_1000Nodes_EveryFrameFilled(benchmark::State& state) {
    runSession<ThousandNodeApp>(state, true);
}

}  // namespace

BENCHMARK(BM_Session60s_1000Nodes)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Session60s_Showcase)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Session60s_1000Nodes_EveryFrameFilled)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_MAIN();
