#pragma once

#include <cstdint>
#include <memory>

namespace engine {

/// Where "now" comes from for everything that counts calendar time (release schedules, login days). One source is
/// installed for the whole process: the device clock until a server-synchronised clock replaces it; tests install a
/// fixed time. Main thread only.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    /// Whole seconds since the epoch.
    virtual std::int64_t nowSeconds() = 0;

    /// The installed source; the device clock when none was installed.
    static TimeSource& current();
    /// Installs a source for the whole process; null puts the device clock back.
    static void install(std::shared_ptr<TimeSource> source);
};

/// The device clock.
class DeviceTimeSource : public TimeSource {
public:
    std::int64_t nowSeconds() override;
};

/// A settable time, for tests and tools.
class FixedTimeSource : public TimeSource {
public:
    explicit FixedTimeSource(std::int64_t seconds = 0) : seconds_(seconds) {}
    std::int64_t nowSeconds() override { return seconds_; }
    void setNowSeconds(std::int64_t seconds) { seconds_ = seconds; }

private:
    std::int64_t seconds_;
};

}  // namespace engine
