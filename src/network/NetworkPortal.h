#pragma once

#include <cstdint>

#include "engine/scene/Node.h"
#include "network/NetworkHelper.h"

namespace network {

/// Keeps the game in touch with its content server: asks for the server time at start and then at most every 30
/// minutes of uptime, keeps a clock from that answer carried forward by the device uptime (moving the device clock
/// does not move it), installs that clock as the process's time source, posts "NotifiServerTimeSync" after each
/// synchronisation, and then asks whether a newer version exists, offering the store update through the bridge.
/// A node only so that it can own its timer; never added to a scene. Main thread only.
class NetworkPortal : public engine::Node, public NetworkHelper {
public:
    /// Seconds of uptime that must pass after a time request before the periodic check sends another.
    static constexpr std::int64_t kSyncInterval = 1800;

    /// Made on first call: schedules the 60-second "SERVER_SYNC" check and installs the portal's clock as the
    /// process-wide time source.
    static NetworkPortal* getInstance();
    /// Stops the timer, puts the device clock back and deletes the portal.
    static void destroyInstance();

    void onEnter() override;
    void onExit() override;

    /// Asks for the server time unless a request went out at most 30 minutes of uptime ago (force skips that).
    void syncWithServer(float dt, bool force);
    void getAToken();
    void checkVersion();
    void onGetATokenCallback(int code, const engine::JsonValue& json);
    void onCheckVersionCallback(int code, const engine::JsonValue& json);

    /// Seconds since the epoch: the server's time carried forward by uptime after a synchronisation, the device
    /// clock before.
    std::int64_t getServerTime() const;

    std::int64_t getLastSyncUptime() const { return lastSyncUptime_; }

private:
    NetworkPortal() = default;
    static NetworkPortal* s_instance;

    std::int64_t serverTime_ = 0;
    std::int64_t uptimeAtSync_ = 0;
    std::int64_t lastSyncUptime_ = 0;
};

}  // namespace network
