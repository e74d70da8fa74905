#pragma once

#include <cstdint>
#include <memory>

namespace data {

/// Where "now" comes from for the catalogue and the saved days. The server portal installs one that follows the
/// server's clock; tests install a fixed time.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    /// Whole seconds since the epoch.
    virtual std::int64_t nowSeconds() = 0;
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

}  // namespace data
