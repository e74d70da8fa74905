#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace network {

/// What the network layer asks of the platform host. Every member has a working default (uptime from the boot
/// clock, the version from the "GAME_VERSION" setting, the install offer logged and declined, addresses logged);
/// the application replaces them with the platform bridge's calls once at start. Main thread only.
struct NetworkBridge {
    /// The message of the store-update offer: a three-button box (an empty button is not shown).
    struct InstallOffer {
        std::string title;
        std::string message;
        std::string button1;
        std::string button2;
        std::string button3;
        int tag = 0;
    };

    /// Seconds since the device booted, counting sleep (it cannot be set by the player).
    std::function<std::int64_t()> getSystemUptime;
    /// The content version the server is told about.
    std::function<std::string()> getAppVersion;
    /// Shows the offer; the callback gets the chosen button as text ("1" the first, "2" the second, ...).
    std::function<void(const InstallOffer& offer, std::function<void(const std::string& choice)> callback)>
        showMessage3Button;
    /// Opens a web or store address.
    std::function<void(const std::string& url)> openURL;

    /// The bridge in use.
    static NetworkBridge& get();
    /// Replaces the bridge; empty members fall back to the defaults.
    static void set(NetworkBridge bridge);
    /// The defaults alone.
    static NetworkBridge defaults();
    /// Every member over the platform bridge (`framework::KZUtils`): uptime, version, the three-button box and
    /// web addresses go to the installed host. The application installs this once at start.
    static NetworkBridge overPlatformBridge();
};

}  // namespace network
