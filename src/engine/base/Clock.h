#pragma once

#include <chrono>

namespace engine {

/// A source of time. `now()` is seconds since the clock started, as a double so that long sessions keep sub-
/// millisecond resolution; the frame times handed to game code (dt) are float seconds.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
    /// Seconds since `earlier` (a value of now()), as the engine's float time.
    float since(double earlier) const { return static_cast<float>(now() - earlier); }

    /// The clock the engine reads (a real clock unless one was injected).
    static Clock& shared();
    /// Injects the clock the engine reads (not owned; must outlive its use); null restores the real clock.
    static void setShared(Clock* clock);
};

/// Wall time from the monotonic system clock.
class RealClock : public Clock {
public:
    RealClock() : start_(std::chrono::steady_clock::now()) {}
    double now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_;
};

/// Time that moves only when told to: deterministic tests and the headless runner.
class VirtualClock : public Clock {
public:
    explicit VirtualClock(double start = 0.0) : now_(start) {}
    double now() const override { return now_; }
    /// Moves time forward by the seconds (negative values are ignored: time never runs backwards).
    void advance(double seconds) {
        if (seconds > 0.0) {
            now_ += seconds;
        }
    }
    void set(double seconds) { now_ = seconds; }

private:
    double now_;
};

}  // namespace engine
