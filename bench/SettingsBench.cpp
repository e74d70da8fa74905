// Settings store write and read cost. Every write is durable (WAL, full sync), so this is mostly the disk's sync time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/platform/SettingsStore.h"

namespace {

// A store in a fresh folder beside the build (the same disk the game's writable folder would be on).
class BenchStore {
public:
    BenchStore() {
        char pattern[] = "settings-bench-XXXXXX";
        dir_ = mkdtemp(pattern) ? pattern : ".";
        path_ = dir_ + "/settings.sqlite";
        store_ = engine::SettingsStore::openAt(path_);
    }
    ~BenchStore() {
        store_.reset();
        for (const char* suffix : {"", "-wal", "-journal"}) {
            unlink((path_ + suffix).c_str());
        }
        rmdir(dir_.c_str());
    }
    engine::SettingsStore* operator->() { return store_.get(); }
    explicit operator bool() const { return store_ != nullptr; }

private:
    std::string dir_;
    std::string path_;
    std::unique_ptr<engine::SettingsStore> store_;
};

// The game's pattern: a few hundred keys rewritten over and over (counters, per-picture state).
void BM_SettingsWriteInteger(benchmark::State& state) {
    BenchStore store;
    if (!store) {
        state.SkipWithError("cannot open the store");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        store->setIntegerForKey("key" + std::to_string(i % 500), i);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SettingsWriteInteger)->Iterations(10000)->Unit(benchmark::kMicrosecond);

void BM_SettingsWriteText(benchmark::State& state) {
    BenchStore store;
    if (!store) {
        state.SkipWithError("cannot open the store");
        return;
    }
    // Each value differs from the stored one: rewriting an identical value costs no disk write at all.
    std::string value(200, 'x');
    int i = 0;
    for (auto _ : state) {
        value.replace(0, 8, std::to_string(10000000 + i));
        store->setStringForKey("list" + std::to_string(i % 500), value);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SettingsWriteText)->Iterations(10000)->Unit(benchmark::kMicrosecond);

void BM_SettingsRead(benchmark::State& state) {
    BenchStore store;
    if (!store) {
        state.SkipWithError("cannot open the store");
        return;
    }
    for (int i = 0; i < 500; ++i) {
        store->setIntegerForKey("key" + std::to_string(i), i);
    }
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->getIntegerForKey("key" + std::to_string(i % 500)));
        ++i;
    }
}
BENCHMARK(BM_SettingsRead)->Unit(benchmark::kMicrosecond);

// The disk's own floor for one durable write: a 4 KiB overwrite in place plus fdatasync, in the same kind of folder.
// A settings write cannot be cheaper than this; compare the write figures above with it.
void BM_DiskSyncFloor(benchmark::State& state) {
    char pattern[] = "settings-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("cannot make a folder");
        return;
    }
    std::string path = std::string(pattern) + "/floor";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    std::string page(4096, 'p');
    if (fd < 0 || pwrite(fd, page.data(), page.size(), 0) != static_cast<ssize_t>(page.size()) || fsync(fd) != 0) {
        state.SkipWithError("cannot write the file");
    } else {
        for (auto _ : state) {
            page[0] = static_cast<char>(page[0] + 1);
            if (pwrite(fd, page.data(), page.size(), 0) != static_cast<ssize_t>(page.size()) || fdatasync(fd) != 0) {
                state.SkipWithError("write failed");
                break;
            }
        }
    }
    if (fd >= 0) {
        close(fd);
    }
    unlink(path.c_str());
    rmdir(pattern);
}
BENCHMARK(BM_DiskSyncFloor)->Iterations(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
