// Content updates: unpacking and activating a package of 2,000 files, start-up activation of an installed update
// next to a start without one, and (when PIXELART_BENCH_DOWNLOAD_URL names a file on a local server) one package
// download with the process's peak memory, which bench/compare-server.sh sets beside curl's own time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/SettingsStore.h"
#include "network/MyDownloader.h"
#include "network/PackageUnpacker.h"
#include "network/PackageWriter.h"
#include "network/VersionManager.h"

namespace {

std::string tempFolder() {
    char pattern[] = "/tmp/pixelart-bench-XXXXXX";
    return std::string(::mkdtemp(pattern)) + "/";
}

struct Quiet {
    Quiet() {
        engine::setLogSink([](engine::LogLevel, const std::string&, const std::string&) {});
    }
};

// A package like a real content update: 2,000 small resource files of a few kilobytes.
const std::string& package2000() {
    static std::string path = [] {
        std::string dir = tempFolder();
        std::string zip = dir + "update.zip";
        network::PackageWriter writer;
        writer.open(zip);
        std::string body(3000, 'a');
        for (int i = 0; i < 2000; ++i) {
            body[static_cast<size_t>(i) % body.size()] = static_cast<char>('a' + i % 26);
            writer.addEntry("Resources/game/pics/p" + std::to_string(i / 100) + "/pic_" + std::to_string(i) + ".qm1",
                            body);
        }
        writer.close();
        return zip;
    }();
    return path;
}

void BM_UnpackAndActivate2000Files(benchmark::State& state) {
    Quiet quiet;
    const std::string& zip = package2000();
    std::string root = tempFolder();
    int round = 0;
    for (auto _ : state) {
        std::string dest = root + "upgrade/1.2." + std::to_string(round++) + "/";
        std::string error;
        if (!network::PackageUnpacker().unpack(zip, dest, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        engine::FileUtils::getInstance()->addSearchPath(dest + "Resources/", true);
        network::VersionManager::releaseAllConfigFilesInMemory();
        state.PauseTiming();
        engine::FileUtils::getInstance()->setSearchPaths({});
        engine::FileUtils::removeDirectory(dest);
        state.ResumeTiming();
    }
    engine::FileUtils::removeDirectory(root);
}
BENCHMARK(BM_UnpackAndActivate2000Files)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The start-up step of the version manager, with no update installed (arg 0) and with one (arg 1).
void BM_StartUpActivation(benchmark::State& state) {
    Quiet quiet;
    std::string root = tempFolder();
    engine::FileUtils::getInstance()->setWritablePath(root);
    engine::SettingsStore::openInstanceAt(root + "settings.sqlite");
    engine::SettingsStore::getInstance()->setStringForKey("GAME_VERSION", "1.2.5");
    if (state.range(0) == 1) {
        std::string error;
        network::PackageUnpacker().unpack(package2000(), root + "upgrade/1.2.5/", error);
    }
    for (auto _ : state) {
        network::VersionManager::getInstance();
        state.PauseTiming();
        network::VersionManager::destroyInstance();
        engine::FileUtils::getInstance()->setSearchPaths({});
        state.ResumeTiming();
    }
    engine::SettingsStore::destroyInstance();
    engine::FileUtils::removeDirectory(root);
}
BENCHMARK(BM_StartUpActivation)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One download of the address into a temp folder; reports the process's peak resident memory in MiB.
void BM_Download(benchmark::State& state) {
    const char* url = std::getenv("PIXELART_BENCH_DOWNLOAD_URL");
    if (!url || !*url) {
        state.SkipWithError("set PIXELART_BENCH_DOWNLOAD_URL (bench/compare-server.sh does)");
        return;
    }
    Quiet quiet;
    engine::MainThread::setCurrentAsMain();
    std::string root = tempFolder();
    auto downloader = std::make_shared<network::MyDownloader>();
    bool done = false;
    bool failed = false;
    downloader->setSuccessCallback([&](const std::string&, const std::string&, const std::string&) { done = true; });
    downloader->setErrorCallback([&](const network::MyDownloader::Error&) { failed = done = true; });
    for (auto _ : state) {
        done = failed = false;
        downloader->downLoadFileAsync(url, root, "package.zip", false);
        while (!done) {
            engine::MainThread::drain();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (failed) {
            state.SkipWithError("the download failed");
            break;
        }
        state.PauseTiming();
        engine::FileUtils::removeFile(root + "package.zip.temp");
        state.ResumeTiming();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    engine::FileUtils::removeDirectory(root);
}
BENCHMARK(BM_Download)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
