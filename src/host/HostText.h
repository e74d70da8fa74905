#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace host {

/// Text helpers both hosts share: the addresses they hand to the platform and the reminders file they keep.

/// Percent-encodes every byte outside the unreserved set and `keep`.
std::string percentEncode(const std::string& text, const char* keep);
/// Undoes percentEncode; a "%" without two hex digits after it stays as it is.
std::string percentDecode(const std::string& text);
/// The mailto: address of an e-mail, every part percent-encoded.
std::string mailtoUrl(const std::string& to, const std::string& subject, const std::string& body);
/// True for an http:// or https:// address (in any case); anything else (a file, a custom scheme, a leading "-")
/// is no web page.
bool isWebPageUrl(const std::string& url);
/// The part after the last "/".
std::string fileNameOf(const std::string& path);

/// What a message box call-out (3 yes/no, 7 one button, 27 up to three buttons) shows.
struct MessageBoxRequest {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
};
/// The box of the call-out's text (title "|" message, or message; for 27 also the buttons); `defaultTitle` when the
/// text has none.
MessageBoxRequest parseMessageBox(int code, const std::string& text, const std::string& defaultTitle);
/// The answer the game hears for the chosen button (0-based): "1"/"0" for yes/no, else the button's number.
std::string messageBoxAnswer(int code, int choice);

/// A local notification waiting for its time: seconds since 1970 and the text.
struct Reminder {
    std::int64_t due = 0;
    std::string message;
};

/// The reminders in a file of the player's folder, one line each: the due time, a tab and the percent-encoded
/// message. Damaged lines are skipped; the file is written atomically.
class ReminderFile {
public:
    explicit ReminderFile(std::string path) : path_(std::move(path)) {}

    std::vector<Reminder> load() const;
    bool save(const std::vector<Reminder>& reminders) const;
    /// Adds the reminder of a notification request, message "|" delay in seconds "|" flag "|" sound, due `delay`
    /// seconds after nowSeconds. The message may hold a "|" of its own; a bad delay counts as 0.
    Reminder add(const std::string& request, std::int64_t nowSeconds) const;
    /// Removes the reminders due at nowSeconds from the file and returns them.
    std::vector<Reminder> takeDue(std::int64_t nowSeconds) const;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace host
