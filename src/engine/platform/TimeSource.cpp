/*
 * Keeps the process's one time source in a function-local static that starts as the device clock,
 * so current() has an object to return from the first call on.
 */
#include "engine/platform/TimeSource.h"

#include <chrono>

namespace engine {

namespace {

std::shared_ptr<TimeSource>& slot() {
    static std::shared_ptr<TimeSource> source = std::make_shared<DeviceTimeSource>();
    return source;
}

}  // namespace

TimeSource& TimeSource::current() {
    return *slot();
}

// A reference taken from current() earlier dangles once the replaced source loses its last owner.
void TimeSource::install(std::shared_ptr<TimeSource> source) {
    slot() = source ? std::move(source) : std::make_shared<DeviceTimeSource>();
}

std::int64_t DeviceTimeSource::nowSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace engine
