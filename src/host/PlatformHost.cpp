/*
 * Numbered call-outs come in through three methods that switch on the code, unpack the text where
 * it has parts and pass the work to virtual methods of the derived host. A result goes back
 * through KZUtils::cppcallback for actionVoidCallback and as the return value for actionRetString.
 * Reminders are read from and written to their file at each use, while the photo callback type and
 * the temporary folder are remembered in the object.
 */
#include "host/PlatformHost.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "framework/utils/KZUtils.h"

#ifndef PIXELART_VERSION
#define PIXELART_VERSION "0.0.0"
#endif

namespace host {

using framework::KZUtils;

namespace {

constexpr const char* kTag = "host";
constexpr const char* kAppName = "PixelArt";

void logCall(const char* function, int code) {
    engine::logDebug(kTag, "%s: %s %d", function, "code", code);
}

}  // namespace

PlatformHost::~PlatformHost() {
    if (!tempFolder_.empty()) {
        // With an error_code a folder that cannot be deleted is passed over instead of throwing
        // out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(tempFolder_, ec);
    }
}

void PlatformHost::actionVoid(int code, const std::string& text) {
    logCall("actionVoid", code);
    switch (code) {
        case 1:
            openUrl(text);
            break;
        case 2:
            openAddress(
                mailtoUrl(KZUtils::answerPart(text, 0), KZUtils::answerPart(text, 1), KZUtils::answerPart(text, 2)));
            break;
        case 8:
            share(KZUtils::answerPart(text, 1), KZUtils::answerPart(text, 2));
            break;
        case 17:
            addToAlbum(text);
            break;
        case 49:
            remindersCleared();
            ReminderFile(remindersFile()).save({});
            break;
        case 50: {
            // One clock reading serves both calls, so a host that computes the wait as due minus
            // now measures from the moment the reminder was added.
            const std::int64_t now = std::time(nullptr);
            reminderAdded(ReminderFile(remindersFile()).add(text, now), now);
            break;
        }
        default:
            // The splash end, keys, rating, cross-promotion, vibration, ads and the media scan mean nothing here.
            break;
    }
}

void PlatformHost::actionVoidCallback(int type, int code, const std::string& text) {
    logCall("actionVoidCallback", code);
    switch (code) {
        case 3:
        case 7:
        case 27:
            messageBox(type, code, text);
            break;
        case 30:
            // Stored before the request goes out, because the photo's answer is addressed to this
            // type; a second request replaces the first.
            lastPhotoType_ = type;
            requestPhoto(type, KZUtils::startWith(KZUtils::answerPart(text, 6), "OPEN_CAMERA"));
            break;
        // The callback runs before this call returns, so the caller needs its state ready
        // beforehand.
        case 90:
            // No video player: the caller goes on at once.
            KZUtils::cppcallback(type, "", type);
            break;
        default:
            break;
    }
}

std::string PlatformHost::actionRetString(int code, const std::string& text) {
    logCall("actionRetString", code);
    (void)text;
    switch (code) {
        case 5:
            return album();
        case 18:
            return PIXELART_VERSION;
        case 33:
        case 107:
            return names_.platform;
        case 39:
            return "1";
        case 40:
            return tempFolder();
        case 64:
            return isOnline(false) ? "Y" : "N";
        case 104:
            return isOnline(true) ? "Y" : "N";
        case 79:
            return "0";
        case 80:
            return std::to_string(static_cast<long long>(uptimeSeconds()));
        case 105:
        case 112:
            return deviceId();
        case 106:
            return names_.system;
        default:
            return std::string();
    }
}

void PlatformHost::openUrl(const std::string& url) {
    // Only web pages: anything else (a file, a custom scheme, a leading "-" that would read as an option) is
    // refused.
    if (!isWebPageUrl(url)) {
        engine::logError(kTag, "%s: %s", "openUrl", "refused an address that is no web page");
        return;
    }
    openAddress(percentEncode(url, "!#$&'()*+,/:;=?@[]%"));
}

// The answer may come after this call has returned, so the lambda copies type and code and refers
// to neither the text nor the host.
void PlatformHost::messageBox(int type, int code, const std::string& text) {
    const MessageBoxRequest box = parseMessageBox(code, text, kAppName);
    showMessageBox(box, [type, code](int choice) { KZUtils::cppcallback(type, messageBoxAnswer(code, choice), type); });
}

std::string PlatformHost::remindersFile() const {
    return engine::FileUtils::getInstance()->getWritablePath() + "notifications.txt";
}

std::vector<Reminder> PlatformHost::loadReminders() const {
    return ReminderFile(remindersFile()).load();
}

// The count is of reminders taken from the file, not of those seen: showNotification reports
// nothing back, so one that could not be displayed is not put back.
int PlatformHost::showDueNotifications(std::int64_t nowSeconds) {
    const std::vector<Reminder> due = ReminderFile(remindersFile()).takeDue(nowSeconds);
    for (const Reminder& r : due) {
        showNotification(r.message);
    }
    return static_cast<int>(due.size());
}

std::string PlatformHost::deviceId() {
    engine::SettingsStore* store = engine::SettingsStore::getInstance();
    std::string id = store->getStringForKey(names_.deviceIdKey, "");
    if (!id.empty()) {
        return id;
    }
    // Sixteen bytes become 32 lower-case digits, high half first: 0x3f gives "3f", as 0x3f >> 4 is
    // 3 and 0x3f & 15 is 15.
    unsigned char bytes[16] = {};
    fillRandom(bytes, sizeof bytes);
    static const char* hex = "0123456789abcdef";
    for (unsigned char b : bytes) {
        id += hex[b >> 4];
        id += hex[b & 15];
    }
    store->setStringForKey(names_.deviceIdKey, id);
    return id;
}

std::string PlatformHost::tempFolder() {
    // Only a success is remembered; after a failure the member stays empty and the next call tries
    // again.
    if (tempFolder_.empty()) {
        tempFolder_ = makeTempFolder();
        if (tempFolder_.empty()) {
            engine::logError(kTag, "%s: %s", "tempFolder", "cannot make a private temporary folder");
        }
    }
    return tempFolder_;
}

}  // namespace host
