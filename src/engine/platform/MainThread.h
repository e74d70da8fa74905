#pragma once

#include <functional>

namespace engine {

/// The run-on-main-thread queue: any thread may post; the main loop drains it once per frame (inside the
/// scheduler's step, after the keyed timers). Functions run in the order they were posted.
class MainThread {
public:
    /// Queues the function; safe from any thread.
    static void post(std::function<void()> fn);
    /// Runs everything queued so far (functions posted while draining run on the next drain). Main thread only.
    /// Returns the number of functions run.
    static int drain();
    /// Number of queued functions (for tests and waits).
    static int pending();
    /// Drains begun so far: a change tells the functions that run that a new frame's drain has started.
    static unsigned long long drainCount();
    /// Marks the calling thread as the main thread (the first caller of drain() is taken otherwise).
    static void setCurrentAsMain();
    static bool isMainThread();
};

}  // namespace engine
