/*
 * Keeps one process-wide table of replaceable functions through which callers get the uptime and
 * content version, ask the user a question and open an address. The table starts out with
 * stand-alone defaults that need no host, and `set` replaces it, typically with the variant that
 * forwards to KZUtils. Gaps are filled from the defaults on the way in, so callers can invoke the
 * four functions without testing them first. `get` returns a reference to the live table, so a
 * later `set` shows through references already held.
 */
#include "network/NetworkBridge.h"

#include <time.h>

#include "engine/base/Log.h"
#include "engine/platform/SettingsStore.h"
#include "framework/utils/KZUtils.h"

namespace network {

namespace {
NetworkBridge& slot() {
    // Built on the first call, so it does not depend on the order in which other files' statics
    // are initialised.
    static NetworkBridge bridge = NetworkBridge::defaults();
    return bridge;
}
}  // namespace

NetworkBridge NetworkBridge::defaults() {
    NetworkBridge bridge;
    bridge.getSystemUptime = [] {
        timespec now{};
        // This clock also counts time spent suspended and ignores changes to the wall clock;
        // fractions are dropped, so 90.9 s gives 90.
        clock_gettime(CLOCK_BOOTTIME, &now);
        return static_cast<std::int64_t>(now.tv_sec);
    };
    bridge.getAppVersion = [] {
        return engine::SettingsStore::getInstance()->getStringForKey("GAME_VERSION", "1.2.1");
    };
    bridge.showMessage3Button = [](const InstallOffer& offer, std::function<void(const std::string&)> callback) {
        engine::logDebug("KZUtils", "%s: %s", "showMessage3Button", (offer.title + " / " + offer.message).c_str());
        if (callback) {
            // The answer arrives before showMessage3Button returns, unlike a dialog that waits for
            // the user.
            callback("0");  // no host to ask: declined
        }
    };
    bridge.openURL = [](const std::string& url) { engine::logDebug("KZUtils", "%s: %s", "openURL", url.c_str()); };
    return bridge;
}

NetworkBridge NetworkBridge::overPlatformBridge() {
    using framework::KZUtils;
    NetworkBridge bridge;
    bridge.getSystemUptime = [] { return KZUtils::getSystemUptime(); };
    // The content version stays the one the settings keep: the host's is the app's own build version.
    bridge.showMessage3Button = [](const InstallOffer& offer, std::function<void(const std::string&)> callback) {
        KZUtils::showMessage3Button(offer.title, offer.message, offer.button1, offer.button2, offer.button3, offer.tag,
                                    [callback](int, const std::string& choice) {
                                        if (callback) {
                                            callback(choice);
                                        }
                                    });
    };
    bridge.openURL = [](const std::string& url) { KZUtils::openURL(url); };
    NetworkBridge fallback = defaults();
    bridge.getAppVersion = fallback.getAppVersion;
    return bridge;
}

NetworkBridge& NetworkBridge::get() {
    return slot();
}

// Missing functions come from the defaults, not from the table being replaced: a bridge with only
// `openURL` set keeps that one and gets three defaults. Calling an empty std::function would
// throw.
void NetworkBridge::set(NetworkBridge bridge) {
    NetworkBridge fallback = defaults();
    if (!bridge.getSystemUptime) {
        bridge.getSystemUptime = fallback.getSystemUptime;
    }
    if (!bridge.getAppVersion) {
        bridge.getAppVersion = fallback.getAppVersion;
    }
    if (!bridge.showMessage3Button) {
        bridge.showMessage3Button = fallback.showMessage3Button;
    }
    if (!bridge.openURL) {
        bridge.openURL = fallback.openURL;
    }
    slot() = std::move(bridge);
}

}  // namespace network
