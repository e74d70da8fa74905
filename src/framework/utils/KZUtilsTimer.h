#pragma once

#include <functional>
#include <string>

#include "engine/base/Ref.h"

namespace framework {

/// The one schedulable object of the bridge: it delivers the pending host callback at the next scheduler tick and
/// runs delayed calls. Made on first use, lives for the process. Engine thread only.
class KZUtilsTimer : public engine::Ref {
public:
    static KZUtilsTimer* getInstance();

    /// Calls fn once, after delay seconds, with the elapsed time; keyed "_utilsTimer" + a running counter.
    static void delayExecute(float delay, std::function<void(float)> fn);
    /// Calls fn once at the next scheduler tick under the key (the same key replaces a call not yet made).
    void callNextTick(const std::string& key, std::function<void()> fn);
    /// Drops every call not yet made (tests).
    void cancelAll();

private:
    KZUtilsTimer() = default;
    int counter_ = 0;
};

}  // namespace framework
