#pragma once

#include <cstdint>
#include <string>

namespace scenes {

/// The reminders the game leaves behind when it goes to the background: seven local notifications for the days 2
/// to 8 after leaving, handed to the host through the bridge. Main thread only.
class QMLocalNotification {
public:
    /// The first and last day a reminder is scheduled for.
    static constexpr int kFirstDay = 2;
    static constexpr int kLastDay = 8;

    /// Schedules the seven reminders from now (KZUtils::addLocalNotification), with the sound "sound:notifi.mp3"
    /// when "sound/notifi.mp3" is in the search paths.
    static void setLocalNotification();
    /// Removes every pending reminder.
    static void clearLocalNotification();
    /// Asks the host to register for notifications (bridge action 123).
    static void registerNotification();

    /// Seconds from the moment t until the reminder of day n is due. t is the local wall-clock time read as if it
    /// were universal time, so t mod 86400 is the time of day: day 2 comes at 22:00 (24 hours later when leaving
    /// between 06:00 and 22:00), odd days at 12:00 and even days at 18:00; a moment before 06:00:01 counts as
    /// part of the previous day.
    static int getNotificationDelay(std::int64_t t, int n);
    /// The message of day n ("notifi:nextday", "notifi:thirdday" or "notifi:fourthday"); a text made of pieces
    /// joined by "|||" gives one piece drawn at random.
    static std::string getNotificationMessage(int n);
    /// One of the pieces of text between "|||" (empty pieces kept), drawn at random; the whole text when it has none.
    static std::string pickMessagePiece(const std::string& text);
    /// The local wall-clock time now, as seconds since the epoch read as universal time.
    static std::int64_t localTimeAsUtc();
};

}  // namespace scenes
