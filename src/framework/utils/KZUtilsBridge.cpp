// The bridge to the platform host: the three call-outs, the two entry points and the operations built on them.
#include <cstdio>
#include <utility>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/render/TextureCache.h"
#include "framework/utils/KZHost.h"
#include "framework/utils/KZUtils.h"
#include "framework/utils/KZUtilsTimer.h"

namespace framework {

namespace {

constexpr const char* kTag = "KZUtils";
constexpr const char* kDeliverKey = "_utilsCallback";

// The whole state of the bridge, one instance per process. It has room for one pending callback
// and one last answer, so a newer one replaces the older.
struct Bridge {
    KZHost* host = nullptr;
    // Stays set after a delivery; it goes when another callback replaces it, or through
    // clearActionCallback or resetBridge.
    KZUtils::ActionCallback pending;
    // The type given with the pending callback. It is reported by getLastActionCallbackType and is
    // not compared with the type of an incoming answer.
    int pendingType = 0;
    int lastCode = 0;
    std::string lastText;
    bool adsOff = false;
    std::string waitingDrop;  // a dropped file nobody listened for yet
    // Facts the host is asked once; kept after the first non-empty answer.
    std::string storeName;
    std::string channel;
    std::string deviceType;
};

// Built on first use, so it is ready even for a call made during static initialization.
Bridge& bridge() {
    static Bridge state;
    return state;
}

const char* flagText(bool on) {
    return on ? "1" : "0";
}

// Without a title there is no bar either, so the host gets "message" and not "|message".
std::string titled(const std::string& title, const std::string& message) {
    return title.empty() ? message : title + "|" + message;
}

// slot refers to a field of Bridge, so the answer is stored in place. An empty answer is not kept:
// a question asked before a host is set, or before the host knows, is asked again next time.
std::string cachedFact(std::string& slot, int code) {
    if (slot.empty()) {
        slot = KZUtils::callaction_retstr(code, "");
    }
    return slot;
}

// The event leaves 0.1 seconds later from the timer, not from inside the host's call. Only the
// pointer to name is captured, so it has to be a literal or another string that outlives the
// delay; value is moved into the closure.
void broadcastLater(const char* name, std::string value) {
    KZUtilsTimer::delayExecute(0.1f, [name, value = std::move(value)](float) {
        engine::Director::getInstance()->getEventDispatcher().dispatchCustomEventWithText(name, value);
    });
}

void deliverPending() {
    Bridge& b = bridge();
    // The callback may have been cleared between the answer and this tick.
    if (!b.pending) {
        return;
    }
    // A copy: the callback may well send the next call-out, which replaces the pending one.
    KZUtils::ActionCallback callback = b.pending;
    // Code and text are taken out of the shared state before the call, because the callback can
    // trigger a new answer that overwrites both.
    const int code = b.lastCode;
    const std::string text = std::move(b.lastText);
    b.lastText.clear();
    callback(code, text);
}

}  // namespace

void KZUtils::setHost(KZHost* host) {
    // Changes only the pointer. A pending callback and the cached facts of the previous host
    // remain until resetBridge is called.
    bridge().host = host;
}

KZHost* KZUtils::getHost() {
    return bridge().host;
}

void KZUtils::callaction_void(int code, const std::string& text) {
    if (KZHost* host = bridge().host) {
        host->actionVoid(code, text);
    }
}

// type identifies the request and comes back with the answer, while code names the action for the
// host. Mixing them up sends the wrong action.
void KZUtils::callaction_void_callback(int type, int code, const std::string& text, ActionCallback callback) {
    Bridge& b = bridge();
    // Stored before the host is called, since a host may answer from within actionVoidCallback and
    // cppcallback then has to find the callback. It is stored even when no host is set.
    if (callback) {
        b.pending = std::move(callback);
        b.pendingType = type;
    }
    if (b.host != nullptr) {
        b.host->actionVoidCallback(type, code, text);
    }
}

std::string KZUtils::callaction_retstr(int code, const std::string& text) {
    KZHost* host = bridge().host;
    return host != nullptr ? host->actionRetString(code, text) : std::string();
}

// Sorts what the host sends by code and type. Code 15 and type 56 are dealt with at once and leave
// the last answer untouched. The listed types are events of the host, turned into sound, director
// or broadcast actions. Any other type counts as the answer to the pending callback and is
// delivered by the timer.
void KZUtils::cppcallback(int code, const std::string& text, int type) {
    engine::Director* director = engine::Director::getInstance();
    // Tested before type, so this code releases textures whatever type comes with it and does not
    // reach a pending callback.
    if (code == 15) {
        engine::logDebug(kTag, "%s: %s", "cppcallback", "memory warning: releasing unused textures");
        engine::TextureCache::getInstance()->removeUnusedTextures();
        return;
    }
    // The text carries an event name and its payload, split at the first comma: "evt,a,b"
    // dispatches "evt" with "a,b". Without a name in front of a comma nothing is sent. This
    // dispatch happens inside the call, so listeners run before cppcallback returns.
    if (type == 56) {
        size_t comma = text.find(',');
        if (comma != std::string::npos && comma > 0) {
            director->getEventDispatcher().dispatchCustomEventWithText(text.substr(0, comma), text.substr(comma + 1));
        }
        return;
    }
    Bridge& b = bridge();
    // Kept here until deliverPending runs. A second answer before that tick overwrites this one,
    // and only the later pair is delivered.
    b.lastCode = code;
    b.lastText = text;
    switch (type) {
        case 16:
            director->end();
            break;
        case 94:
            pauseGameSound();
            break;
        case 76:
        case 95:
            resumeGameSound();
            break;
        case 68:
            broadcastLater("qmMoreGameEvent", "show");
            break;
        case 69:
            broadcastLater("qmMoreGameEvent", "close");
            break;
        case 70:
            broadcastLater("qmMoreGameEvent", "selected");
            break;
        // An interruption starts: sound is paused, both broadcasts are queued, and the animation
        // is stopped last. Type 120 is the counterpart that restarts the animation and resumes the
        // sound.
        case 119:
            pauseGameSound();
            broadcastLater(kInterruptionEvent, text);
            broadcastLater("qmInterstitialStartedNotif", text);
            director->stopAnimation();
            break;
        case 120:
            director->startAnimation();
            resumeGameSound();
            broadcastLater("qmInterstitialClosedNotif", text);
            break;
        case 121:
            broadcastLater("qmInterstitialFailNotif", text);
            break;
        case 122:
            broadcastLater("qmAdsClick", text);
            break;
        case 91:
            // This event carries the code as its text, where the neighbouring ones carry the
            // host's text.
            broadcastLater("qmOfferwallNotifi", std::to_string(code));
            break;
        default:
            // Every type not listed above ends here. Without a pending callback nothing is
            // scheduled.
            if (b.pending) {
                KZUtilsTimer::getInstance()->callNextTick(kDeliverKey, deliverPending);
            }
            // Returns and does not break, because the clearing below would wipe the text before
            // deliverPending reads it.
            return;
    }
    b.lastText.clear();
}

std::string KZUtils::javaActionRetString(int code) {
    if (code == 39) {
        return bridge().adsOff ? "1" : "0";
    }
    return std::string();
}

void KZUtils::fileDropped(const std::string& path) {
    // The closure holds its own copy of path, as the caller's string may be gone by the next tick.
    // Listeners are looked up at that tick, so one added after the drop but before it still gets
    // the event.
    KZUtilsTimer::delayExecute(0.0f, [path](float) {
        engine::EventDispatcher& events = engine::Director::getInstance()->getEventDispatcher();
        if (!events.hasEventListener(engine::EventListener::Type::CUSTOM, kFileDroppedEvent)) {
            bridge().waitingDrop = path;  // before the game listens (the splash): kept for it, the latest only
            return;
        }
        // An older file still waiting is dropped now, so takeWaitingDrop cannot hand it out after
        // a newer one was broadcast.
        bridge().waitingDrop.clear();
        events.dispatchCustomEventWithText(kFileDroppedEvent, path);
    });
}

std::string KZUtils::takeWaitingDrop() {
    std::string path;
    // The swap empties the stored path in the same step, so a second call returns "".
    path.swap(bridge().waitingDrop);
    return path;
}

int KZUtils::getLastActionCallbackType() {
    return bridge().pendingType;
}

void KZUtils::clearActionCallback() {
    // Leaves pendingType as it is, so getLastActionCallbackType still reports the last type.
    bridge().pending = nullptr;
}

bool KZUtils::hasActionCallback() {
    return static_cast<bool>(bridge().pending);
}

void KZUtils::setAdsSwitchedOff(bool off) {
    bridge().adsOff = off;
}

// The host pointer and the ads switch are carried over; everything else, a waiting dropped file
// included, returns to its defaults. The timer is told to cancel as well, since deliveries and
// broadcasts are queued there.
void KZUtils::resetBridge() {
    Bridge& b = bridge();
    KZHost* host = b.host;
    bool adsOff = b.adsOff;
    b = Bridge();
    b.host = host;
    b.adsOff = adsOff;
    KZUtilsTimer::getInstance()->cancelAll();
}

// -- call-outs by action ------------------------------------------------------------------------------------------

void KZUtils::openURL(const std::string& url) {
    callaction_void(1, url);
}

void KZUtils::sendEMail(const std::string& to, const std::string& subject, const std::string& body,
                        const std::string& attachment) {
    callaction_void(2, to + "|" + subject + "|" + body + "|" + attachment);
}

void KZUtils::showMessageYesNo(int code, const std::string& title, const std::string& message,
                               ActionCallback callback) {
    // The caller's code travels as the type, which the host returns with the answer; 3 is the
    // action.
    callaction_void_callback(code, 3, titled(title, message), std::move(callback));
}

void KZUtils::showMessage(const std::string& title, const std::string& message, ActionCallback callback) {
    callaction_void_callback(-1, 7, titled(title, message), std::move(callback));
}

void KZUtils::showMessage3Button(const std::string& title, const std::string& message, const std::string& button1,
                                 const std::string& button2, const std::string& button3, int tag,
                                 ActionCallback callback) {
    // Title, message and the first button are sent even when empty, so the first three pieces keep
    // their places. Title "T", message "M" and buttons "Yes" and "No" give "T|M|Yes|No".
    std::string text = title + "|" + message + "|" + button1;
    if (!button2.empty()) {
        text += "|" + button2;
    }
    if (!button3.empty()) {
        text += "|" + button3;
    }
    callaction_void_callback(tag, 27, text, std::move(callback));
}

void KZUtils::sharePhoto(const std::string& extra, const std::string& imageFile, const std::string& message) {
    callaction_void(8, extra + "|" + imageFile + "|" + message);
}

void KZUtils::richSharePhoto(const std::string& imageFile, const std::string& message, const std::string& /*link*/,
                             const std::string& /*tag*/) {
    // link and tag are ignored. The empty first argument puts a bar in front of the image.
    sharePhoto("", imageFile, message);
}

std::string KZUtils::getSystemAlbumFolder(const std::string& pictureName) {
    return callaction_retstr(5, pictureName);
}

void KZUtils::addImageToSystemAlbum(const std::string& file) {
    // The file goes out first with 17; the call with 34 follows and does not name it.
    callaction_void(17, file);
    callaction_void(34, "");
}

std::string KZUtils::getAppVersion() {
    return callaction_retstr(18, "");
}

void KZUtils::updateMoreGameData(const std::string& extra, bool flag, const std::string& appId) {
    if (appId.empty() || appId == "debug_appid") {
        // The box does not stop the call: the data is still sent below. No callback is given, so a
        // pending one stays in place.
        showMessage("ERROR", "please set APPID");
    }
    callaction_void(21, extra + "," + flagText(flag) + "," + appId);
}

void KZUtils::checkRatingOnStartup(const std::string& a, const std::string& b, const std::string& c, bool flag) {
    callaction_void(22, a + "," + b + "," + c + "," + flagText(flag));
}

void KZUtils::firstTimeRating(const std::string& a, const std::string& b, const std::string& c, bool flag) {
    // Same action and layout as checkRatingOnStartup; promptForRating differs only in using 23.
    callaction_void(22, a + "," + b + "," + c + "," + flagText(flag));
}

void KZUtils::promptForRating(const std::string& a, const std::string& b, const std::string& c, bool flag) {
    callaction_void(23, a + "," + b + "," + c + "," + flagText(flag));
}

// flags decays to a pointer, so the caller has to supply at least five values.
void KZUtils::showARCamera(int code, ActionCallback callback, const std::string& text, const bool flags[5],
                           const std::string& request) {
    std::string out = text;
    // With text "t", only the second flag on and request "r" the result is "t|0|1|0|0|0|r".
    for (int i = 0; i < 5; ++i) {
        out += "|";
        out += flagText(flags[i]);
    }
    out += "|" + request;
    callaction_void_callback(code, 30, out, std::move(callback));
}

void KZUtils::selectPhotoFromDeviceAlbum(int code, ActionCallback callback, bool flag) {
    const bool flags[5] = {false, false, false, false, false};
    // The album and camera requests share action 30 and differ only in the last piece, such as
    // "OPEN_ALBUM,1". The literal is wrapped in std::string because two char pointers cannot be
    // added.
    showARCamera(code, std::move(callback), "", flags, std::string("OPEN_ALBUM,") + flagText(flag));
}

void KZUtils::selectPhotoFromDeviceCamera(int code, ActionCallback callback, bool flag) {
    const bool flags[5] = {false, false, false, false, false};
    showARCamera(code, std::move(callback), "", flags, std::string("OPEN_CAMERA,") + flagText(flag));
}

std::string KZUtils::getDeviceType() {
    return cachedFact(bridge().deviceType, 33);
}

std::string KZUtils::getTempFolderPath() {
    return callaction_retstr(40, "");
}

void KZUtils::clearAllLocalNotifications() {
    callaction_void(49, "");
}

void KZUtils::addLocalNotification(const std::string& message, float delaySeconds, bool flag,
                                   const std::string& sound) {
    char delay[64];
    // %f writes six decimals, so 1.5 is sent as "1.500000". The longest float takes 47 characters
    // and fits the buffer.
    std::snprintf(delay, sizeof delay, "%f", static_cast<double>(delaySeconds));
    callaction_void(50, message + "|" + delay + "|" + flagText(flag) + "|" + sound);
}

void KZUtils::registerLocalNotification() {
    callaction_void(123, "");
}

bool KZUtils::isNetworkAvailable() {
    // Only the exact text "Y" counts as yes, so without a host the network is reported as
    // unavailable.
    return callaction_retstr(64, "") == "Y";
}

bool KZUtils::isWifiAvailable() {
    return callaction_retstr(104, "") == "Y";
}

std::string KZUtils::getPlatformStoreName() {
    return cachedFact(bridge().storeName, 78);
}

bool KZUtils::isMoreGameEnabled() {
    return callaction_retstr(79, "") == "1";
}

std::int64_t KZUtils::getSystemUptime() {
    // Asked anew on each call, as the value keeps changing; text that is not a plain integer
    // becomes 0.
    return parseInt64(callaction_retstr(80, ""));
}

void KZUtils::setMoreGameEventCallbackEnabled() {
    callaction_void(89, "");
}

void KZUtils::playVideo(const std::string& file, const std::string& extra, const engine::Rect& rect1,
                        const engine::Rect& rect2, ActionCallback callback) {
    auto rectText = [](const engine::Rect& r) {
        char buffer[128];
        // Coordinates are cut toward zero, so 10.9 becomes 10. Four ints with commas need at most
        // 47 characters.
        std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d", static_cast<int>(r.origin.x), static_cast<int>(r.origin.y),
                      static_cast<int>(r.size.width), static_cast<int>(r.size.height));
        return std::string(buffer);
    };
    callaction_void_callback(0, 90, file + "|" + extra + "|" + rectText(rect1) + "|" + rectText(rect2),
                             std::move(callback));
}

std::string KZUtils::getDeviceId() {
    std::string id = callaction_retstr(105, "");
    // An empty first answer leads to the second question; the result is not cached, so each call
    // asks again.
    return id.empty() ? callaction_retstr(112, "") : id;
}

std::string KZUtils::getOSName() {
    return callaction_retstr(106, "");
}

std::string KZUtils::getDeviceClass() {
    return callaction_retstr(107, "");
}

std::string KZUtils::getInstallInfo() {
    return callaction_retstr(111, "");
}

void KZUtils::playVibrateEffect() {
    callaction_void(117, "");
}

std::string KZUtils::getOrvaneChannel() {
    return cachedFact(bridge().channel, 126);
}

std::string KZUtils::getFullPackageName(const std::string& package) {
    // The channel is cached after its first non-empty answer; the two-argument overload does the
    // matching.
    return getFullPackageName(package, getOrvaneChannel());
}

engine::Size KZUtils::getAdsSize(int code) {
    const std::string answer = callaction_retstr(code, "");
    // "320|50" gives 320 x 50, and "320" alone gives 320 x 0, because answerPart returns "" for
    // the missing piece and parseInt64 turns that into 0.
    float width = static_cast<float>(parseInt64(answerPart(answer, 0)));
    float height = static_cast<float>(parseInt64(answerPart(answer, 1)));
    // Negative numbers from the host become 0, so a layout never receives a negative size.
    return engine::Size(width < 0 ? 0 : width, height < 0 ? 0 : height);
}

void KZUtils::hideAds() {
    callaction_void(52, "");
}

}  // namespace framework
