/*
 * Serves the injected clock if one is set, otherwise a real one started on the first shared()
 * call.
 */
#include "engine/base/Clock.h"

namespace engine {

namespace {
Clock* gInjected = nullptr;
}

Clock& Clock::shared() {
    static RealClock real;
    return gInjected != nullptr ? *gInjected : real;
}

void Clock::setShared(Clock* clock) {
    gInjected = clock;
}

}  // namespace engine
