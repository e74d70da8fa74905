/*
 * Keeps a server-based clock through a repeating two-step exchange. A timer calls syncWithServer,
 * which limits how often getAToken asks for the time; a successful answer sets the clock and then
 * starts checkVersion. The clock is serverTime_ plus the uptime passed since uptimeAtSync_, so
 * these two fields must change together. Creation and teardown also install and remove the time
 * source, and their order matters because that source calls back into getInstance.
 */
#include "network/NetworkPortal.h"

#include <chrono>
#include <memory>

#include "data/MessageText.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/TimeSource.h"
#include "network/NetworkBridge.h"

namespace network {

namespace {

constexpr const char* kTag = "KZUtils";

std::int64_t deviceSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// The catalogue and the saved days read "now" from here.
class PortalTimeSource : public engine::TimeSource {
public:
    // getInstance creates a portal when there is none, so this source must not stay installed
    // after the portal is destroyed.
    std::int64_t nowSeconds() override { return NetworkPortal::getInstance()->getServerTime(); }
};

}  // namespace

NetworkPortal* NetworkPortal::s_instance = nullptr;

NetworkPortal* NetworkPortal::getInstance() {
    if (!s_instance) {
        s_instance = new NetworkPortal();  // the reference of `new` is the one the portal keeps
        // Called by hand, since no scene will enter this node and the timer would otherwise never
        // be scheduled. s_instance is already set, so code reached from here finds this portal.
        s_instance->onEnter();
        engine::TimeSource::install(std::make_shared<PortalTimeSource>());
    }
    return s_instance;
}

void NetworkPortal::destroyInstance() {
    if (!s_instance) {
        return;
    }
    // Removed before the pointer is cleared: a time query in between would otherwise make a new
    // portal.
    engine::TimeSource::install(nullptr);
    NetworkPortal* portal = s_instance;
    s_instance = nullptr;
    portal->onExit();
    portal->release();
}

void NetworkPortal::onEnter() {
    Node::onEnter();
    schedule([this](float dt) { syncWithServer(dt, false); }, "SERVER_SYNC", 60.0f);
}

void NetworkPortal::onExit() {
    unschedule("SERVER_SYNC");
    Node::onExit();
}

void NetworkPortal::syncWithServer(float, bool force) {
    std::int64_t uptime = NetworkBridge::get().getSystemUptime();
    // Zero means that no request has gone out yet. After one at uptime 100, a check at 1900 is
    // still skipped (1800 <= 1800) and one at 1901 passes.
    if (!force && lastSyncUptime_ != 0 && uptime - lastSyncUptime_ <= kSyncInterval) {
        return;
    }
    // Marked on sending rather than on the answer, so a slow or failed request is not repeated
    // every minute.
    lastSyncUptime_ = uptime;
    getAToken();
}

void NetworkPortal::getAToken() {
    post("/getatoken", {}, [this](int code, const engine::JsonValue& json) { onGetATokenCallback(code, json); });
}

void NetworkPortal::checkVersion() {
    engine::ValueMap fields;
    fields["pf"] = engine::Value(getPlatformName());
    fields["ver"] = engine::Value(getApplicationVersionNumber());
    fields["c"] = engine::Value("googleplay");
    post("/checkversion", fields,
         [this](int code, const engine::JsonValue& json) { onCheckVersionCallback(code, json); });
}

void NetworkPortal::onGetATokenCallback(int code, const engine::JsonValue& json) {
    if (code == 0) {
        engine::JsonValue time = json.find("time");
        // A time that is not a number reads as missing, like a reply without one (the device clock then holds).
        serverTime_ = time.isNumber() && time.doubleValue() >= 0 && time.doubleValue() < 9.2e18
                          ? static_cast<std::int64_t>(time.doubleValue())
                          : 0;
        engine::logDebug(kTag, "Server Time from Server : %lld.", static_cast<long long>(serverTime_));
        // Taken as the answer is handled and before the event goes out, so listeners that ask for
        // the time already get the new clock.
        uptimeAtSync_ = NetworkBridge::get().getSystemUptime();
        engine::Director::getInstance()->getEventDispatcher().dispatchCustomEvent("NotifiServerTimeSync");
        checkVersion();
    } else if (json) {
        const char* msg = json.getString("msg", "");
        engine::logDebug(kTag, "NetworkPortal ==== Get Server Time Fails. Message : %s.", msg ? msg : "");
    }
}

void NetworkPortal::onCheckVersionCallback(int code, const engine::JsonValue& json) {
    if (code != 0) {
        if (json) {
            const char* msg = json.getString("msg", "");
            engine::logDebug(kTag, "NetworkPortal ==== Check Version Fails. Message : %s. ", msg ? msg : "");
        }
        return;
    }
    int type = json.getInt("type", 0);
    const char* urlText = json.getString("url", "");
    const char* tvText = json.getString("tv", "");
    std::string url = urlText ? urlText : "";
    std::string tv = tvText ? std::string(json.find("tv").stringView()) : "";
    // The offer needs both type 2 and a "tv" that differs from the running version; the comparison
    // is plain text equality, with no ordering of versions.
    if (tv == getApplicationVersionNumber() || type != 2) {
        return;
    }
    NetworkBridge::InstallOffer offer;
    offer.title = data::messageText("notifi:34");
    offer.message = data::messageText("notifi:35");
    offer.button1 = "Install";
    offer.button2 = "Later";
    offer.tag = 100;
    // url is captured by value because the reply object is gone by the time a button is pressed.
    NetworkBridge::get().showMessage3Button(offer, [url](const std::string& choice) {
        if (choice == "1") {
            NetworkBridge::get().openURL(url);
        }
    });
}

std::int64_t NetworkPortal::getServerTime() const {
    // With server time 1000 received at uptime 50, a call at uptime 80 returns 1030.
    if (serverTime_ >= 1) {
        return serverTime_ + (NetworkBridge::get().getSystemUptime() - uptimeAtSync_);
    }
    return deviceSeconds();
}

}  // namespace network
