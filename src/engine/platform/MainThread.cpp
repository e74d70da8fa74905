/*
 * Collects functions from any thread in one mutex-guarded list and runs them in batches on the
 * thread that drains it. The first drain claims its thread as the main one unless setCurrentAsMain
 * did so before.
 */
#include "engine/platform/MainThread.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {
namespace {

struct Queue {
    std::mutex mutex;
    std::vector<std::function<void()>> items;
};

Queue& queue() {
    static Queue q;
    return q;
}

std::atomic<std::thread::id> gMainId{};
std::atomic<unsigned long long> gDrains{0};

}  // namespace

void MainThread::post(std::function<void()> fn) {
    if (!fn) {
        return;
    }
    std::lock_guard<std::mutex> lock(queue().mutex);
    queue().items.push_back(std::move(fn));
}

int MainThread::drain() {
    if (gMainId.load() == std::thread::id{}) {
        setCurrentAsMain();
    }
    ++gDrains;
    std::vector<std::function<void()>> batch;
    {
        // The swap empties the shared list under the lock, and the batch runs after its release. A
        // function may therefore post again without deadlock, and what it posts waits for the next
        // drain.
        std::lock_guard<std::mutex> lock(queue().mutex);
        batch.swap(queue().items);
    }
    for (auto& fn : batch) {
        fn();
    }
    return static_cast<int>(batch.size());
}

int MainThread::pending() {
    std::lock_guard<std::mutex> lock(queue().mutex);
    return static_cast<int>(queue().items.size());
}

unsigned long long MainThread::drainCount() {
    return gDrains.load();
}

void MainThread::setCurrentAsMain() {
    gMainId = std::this_thread::get_id();
}

bool MainThread::isMainThread() {
    return gMainId.load() == std::this_thread::get_id();
}

}  // namespace engine
