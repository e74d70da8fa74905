/*
 * Works out when each reminder is due and hands text, delay and sound to the bridge.
 * setLocalNotification reads the local time once and uses it for the whole run of days, so the
 * delays share one starting point. The delay and message functions both treat the first day apart
 * and then go by odd and even days.
 */
#include "scenes/QMLocalNotification.h"

#include <cstdlib>
#include <ctime>
#include <vector>

#include "data/MessageText.h"
#include "engine/platform/FileUtils.h"
#include "framework/utils/KZUtils.h"

namespace scenes {
namespace {

constexpr int kDay = 86400;
constexpr int kSixOClock = 21600;
constexpr int kTenPm = 79200;
constexpr int kNoon = 43200;
constexpr int kSixPm = 64800;
constexpr int kRegisterAction = 123;

}  // namespace

std::int64_t QMLocalNotification::localTimeAsUtc() {
    // The local broken-down time put back together in UTC: the same as converting with the time zone emptied, but
    // without touching the process's environment.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<std::int64_t>(timegm(&local));
}

int QMLocalNotification::getNotificationDelay(std::int64_t t, int n) {
    // The second modulo keeps s within 0 to 86399 for a negative t too: -1 gives 86399.
    const int s = static_cast<int>(((t % kDay) + kDay) % kDay);
    if (n == kFirstDay) {
        // Leaving at 23:00, s is 82800 and the delay 86400 + 79200 - 82800 = 82800, which is 22:00
        // the next day.
        if (s > kTenPm - 1) {
            return kDay + kTenPm - s;
        }
        if (s > kSixOClock) {
            return kDay;
        }
        return kTenPm - s;
    }
    // Rest of today, then k whole days, then the hour. Leaving at 10:00 with n = 3, k is 1 and
    // 50400 + 86400 + 43200 = 180000 seconds, noon two days on. At 01:00 k is 0, and it is noon
    // the next day.
    const int k = s > kSixOClock ? n - 2 : n - 3;
    const int timeOfDay = n % 2 == 1 ? kNoon : kSixPm;
    return (kDay - s) + k * kDay + timeOfDay;
}

std::string QMLocalNotification::pickMessagePiece(const std::string& text) {
    static const std::string kSeparator = "|||";
    if (text.find(kSeparator) == std::string::npos) {
        return text;
    }
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t at = text.find(kSeparator); at != std::string::npos; at = text.find(kSeparator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + kSeparator.size();
    }
    // The tail is added even when empty, so "a|||" gives "a" and "", and pieces is never empty for
    // the modulo.
    pieces.push_back(text.substr(start));
    return pieces[static_cast<size_t>(lrand48()) % pieces.size()];
}

std::string QMLocalNotification::getNotificationMessage(int n) {
    const char* key = n == kFirstDay ? "notifi:nextday" : n % 2 == 1 ? "notifi:thirdday" : "notifi:fourthday";
    return pickMessagePiece(data::messageText(key));
}

void QMLocalNotification::setLocalNotification() {
    const std::int64_t t = localTimeAsUtc();
    const std::string sound =
        engine::FileUtils::getInstance()->isFileExist("sound/notifi.mp3") ? "sound:notifi.mp3" : std::string();
    for (int n = kFirstDay; n <= kLastDay; ++n) {
        framework::KZUtils::addLocalNotification(getNotificationMessage(n),
                                                 static_cast<float>(getNotificationDelay(t, n)), false, sound);
    }
}

void QMLocalNotification::clearLocalNotification() {
    framework::KZUtils::clearAllLocalNotifications();
}

void QMLocalNotification::registerNotification() {
    framework::KZUtils::callaction_void(kRegisterAction, "");
}

}  // namespace scenes
