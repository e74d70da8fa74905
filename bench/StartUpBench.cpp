// Start-up of the game to its main scene being interactive, headless on Mesa's software GL with every frame
// drawn, wall time without the fixed splash time: the launch (services, language, sounds, the first scene), the
// build of the main scene behind the first scene, and the frame that shows the main scene. Target: under 300 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "GameHarness.h"
#include "engine/app/AppRunner.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "framework/utils/KZUtils.h"
#include "host/ScriptedHost.h"
#include "scenes/AppDelegate.h"
#include "scenes/GameSession.h"
#include "scenes/P001.h"
#include "scenes/Splash.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Measures one run of the game from inside: the launch by wrapping the base class's method, and
// the first main scene frame by a callback at the head of each frame. A new object is needed per
// run, since shown latches and is not cleared.
class TimedApp : public scenes::AppDelegate {
public:
    bool applicationDidFinishLaunching() override {
        const Clock::time_point start = Clock::now();
        const bool ok = AppDelegate::applicationDidFinishLaunching();
        launchMs = msSince(start);
        probe_ = engine::RefPtr<engine::Scene>::adopt(new engine::Scene());
        // Runs first in every frame: the wall time between two calls is one whole frame.
        engine::Director::getInstance()->getScheduler().scheduleUpdate(probe_.get(), -1000, false, [this](float) {
            const Clock::time_point now = Clock::now();
            // This check comes before the one that sets countNext, so the measurement waits for
            // the next call. If the main scene is first seen running at 1000 ms and the next call
            // comes at 1016 ms, the shown frame took 16 ms. Swapped round, it would time the frame
            // before.
            if (countNext) {
                shownFrameMs = std::chrono::duration<double, std::milli>(now - lastFrame).count();
                countNext = false;
            }
            auto* main = scenes::GameSession::getInstance()->getP001();
            if (main != nullptr && !shown && engine::Director::getInstance()->getRunningScene() == main->getScene()) {
                shown = true;
                countNext = true;
            }
            // Must stay last, as the check above needs the previous call's time.
            lastFrame = now;
        });
        return ok;
    }
    double launchMs = 0;
    double shownFrameMs = 0;
    bool shown = false;

private:
    engine::RefPtr<engine::Scene> probe_;
    Clock::time_point lastFrame;
    bool countNext = false;
};

void BM_StartUpToMainScene(benchmark::State& state) {
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "pixelart-bench-startup";
    std::filesystem::create_directories(scratch);
    const std::string script = (scratch / "script.txt").string();
    // The script ends the run, so runApp returns by itself. The wait must outlast the main scene's
    // appearance by at least one frame, or shownFrameMs stays 0.
    engine::FileUtils::writeFileAtomically(script, "wait 3.1\nquit\n");
    host::ScriptedHost host;
    framework::KZUtils::setHost(&host);
    double build = 0;
    // Wraps the creation of the main scene to time it; each run overwrites build.
    scenes::Splash::mainSceneFactory() = [&build] {
        const Clock::time_point start = Clock::now();
        scenes::PBase* main = scenes::P001::create();
        build = msSince(start);
        return main;
    };
    double launch = 0, frame = 0;
    for (auto _ : state) {
        // Each run starts without the data of the one before. Only the data folder goes, as the
        // script beside it is used again.
        std::filesystem::remove_all(scratch / "data");
        benchgame::resetServices();
        engine::AppOptions options;
        options.headless = true;
        options.drawEveryFrame = true;
        options.scriptFile = script;
        options.dataDir = (scratch / "data").string();
        options.resourcesDir = PIXELART_RESOURCES;
        engine::AppIdentity identity;
        identity.name = "pixelart-bench";
        identity.designSize = engine::Size(scenes::AppDelegate::kDesignWidth, scenes::AppDelegate::kDesignHeight);
        TimedApp app;
        const engine::AppRunResult result = engine::runApp(options, identity, app, "");
        // A run that ends well but never showed the main scene counts as failed too, since its
        // frame time would be meaningless.
        if (result.exitCode != 0 || !app.shown) {
            state.SkipWithError("the game did not reach its main scene");
            break;
        }
        launch = app.launchMs;
        frame = app.shownFrameMs;
        // Only the three measured parts count, in seconds: 120 + 60 + 20 ms gives 0.2. The
        // script's wait is left out.
        state.SetIterationTime((launch + build + frame) / 1000.0);
        std::fprintf(stderr, "start-up: launch %.1f ms, build %.1f ms, first frame %.1f ms\n", launch, build, frame);
    }
    // The host lives on this function's stack, so the global pointer to it is cleared before
    // returning.
    framework::KZUtils::setHost(nullptr);
    // These counters show the last successful run alone, while the benchmark's own time is
    // averaged over the runs.
    state.counters["launch_ms"] = launch;
    state.counters["build_ms"] = build;
    state.counters["first_frame_ms"] = frame;
    state.counters["total_ms"] = launch + build + frame;
    std::filesystem::remove_all(scratch);
}

}  // namespace

// UseManualTime makes the library take the time from SetIterationTime instead of its own clock,
// which would include the scripted wait.
BENCHMARK(BM_StartUpToMainScene)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
