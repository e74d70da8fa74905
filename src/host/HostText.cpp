/*
 * Builds and checks the addresses handed to the platform, turns message box requests into a title,
 * a text and button captions, and keeps reminders in a text file. ReminderFile stores just its
 * path, so each operation reads the file afresh, and add() and takeDue() write the whole list back
 * through save(). Percent-encoding serves both sides: it protects the parts of an address and the
 * message inside a reminder line.
 */
#include "host/HostText.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "framework/utils/KZUtils.h"

namespace host {

using framework::KZUtils;

std::string percentEncode(const std::string& text, const char* keep) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        // The lower bound also keeps byte 0 away from strchr, which would match the terminator of
        // keep. Spaces, control bytes and bytes from 0x7f up are therefore encoded whatever keep
        // holds.
        if (unreserved || (c > 0x20 && c < 0x7f && std::strchr(keep, c) != nullptr)) {
            out += static_cast<char>(c);
        } else {
            // The high four bits come first, so the UTF-8 bytes C3 A9 become "%C3%A9".
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string percentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() + 0 && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            // With the loop's own step this passes all three characters, so a decoded "%" is not
            // read again: "%2541" gives "%41".
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string mailtoUrl(const std::string& to, const std::string& subject, const std::string& body) {
    std::string url = "mailto:" + percentEncode(to, "@");
    // An "&" or "=" typed by the user must not start another field, so nothing extra is kept here:
    // "a&b" becomes "a%26b".
    url += "?subject=" + percentEncode(subject, "");
    url += "&body=" + percentEncode(body, "");
    return url;
}

bool isWebPageUrl(const std::string& url) {
    std::string lower;
    for (char c : url.substr(0, 8)) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return KZUtils::startWith(lower, "http://") || KZUtils::startWith(lower, "https://");
}

std::string fileNameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

MessageBoxRequest parseMessageBox(int code, const std::string& text, const std::string& defaultTitle) {
    std::vector<std::string> parts = KZUtils::split(text, '|');
    MessageBoxRequest box{defaultTitle, text, {}};
    if (code == 27) {
        box.title = parts[0];
        box.message = parts.size() > 1 ? parts[1] : "";
        // Buttons past the third are dropped: "T|M|A|B|C|D" keeps A, B and C.
        for (size_t i = 2; i < parts.size() && box.buttons.size() < 3; ++i) {
            box.buttons.push_back(parts[i]);
        }
        if (box.buttons.empty()) {
            box.buttons.push_back("OK");
        }
    } else {
        if (parts.size() >= 2) {
            box.title = parts[0];
            // Cut from the whole text rather than taken from parts[1], so later bars survive:
            // "Note|a|b" shows "a|b" under the title "Note".
            box.message = text.substr(parts[0].size() + 1);
        }
        box.buttons = code == 3 ? std::vector<std::string>{"Yes", "No"} : std::vector<std::string>{"OK"};
    }
    return box;
}

std::string messageBoxAnswer(int code, int choice) {
    // Yes is button 0, so every other choice counts as no. A choice of -1 gives "0" for all codes.
    return code == 3 ? (choice == 0 ? "1" : "0") : std::to_string(choice + 1);
}

// A line skipped here disappears from the file at the next save, because add() and takeDue() write
// back only what was loaded.
std::vector<Reminder> ReminderFile::load() const {
    std::vector<Reminder> out;
    const std::string text = engine::FileUtils::getInstance()->getStringFromFile(path_);
    if (text.empty()) {
        return out;
    }
    for (const std::string& line : KZUtils::split(text, '\n')) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        const std::int64_t due = KZUtils::parseInt64(line.substr(0, tab));
        if (due <= 0) {
            continue;  // a damaged line
        }
        out.push_back({due, percentDecode(line.substr(tab + 1))});
    }
    return out;
}

bool ReminderFile::save(const std::vector<Reminder>& reminders) const {
    std::string text;
    for (const Reminder& r : reminders) {
        if (!text.empty()) {
            text += '\n';
        }
        // The kept characters leave out "%", so decoding restores the message exactly. Tabs and
        // newlines are encoded, which keeps the first tab and the line ends free to act as
        // separators.
        text += std::to_string(static_cast<long long>(r.due)) + "\t" +
                percentEncode(r.message, " !\"#$&'()*+,/:;<=>?@[\\]^`{|}");
    }
    if (!engine::FileUtils::writeFileAtomically(path_, text)) {
        engine::logError("host", "%s: %s", "saveReminders", "cannot write the notifications file");
        return false;
    }
    return true;
}

Reminder ReminderFile::add(const std::string& request, std::int64_t nowSeconds) const {
    // The fields are taken from the right, so a "|" in the message stays in it.
    std::string message = request;
    std::string delay;
    size_t bars[3];
    size_t end = request.size();
    int found = 0;
    for (; found < 3; ++found) {
        // Searching from end - 1 steps past the bar found before. At end 0 that subtraction would
        // wrap round and search the whole text again, hence the check.
        const size_t bar = end == 0 ? std::string::npos : request.rfind('|', end - 1);
        if (bar == std::string::npos) {
            break;
        }
        bars[found] = bar;
        end = bar;
    }
    // For "Tea|time|60|1|ding" the bars before "ding", "1" and "60" are found in that order,
    // leaving the message "Tea|time" and the delay "60".
    if (found == 3) {
        message = request.substr(0, bars[2]);
        delay = request.substr(bars[2] + 1, bars[1] - bars[2] - 1);
    } else {
        message = KZUtils::answerPart(request, 0);
        delay = KZUtils::answerPart(request, 1);
    }
    double seconds = std::strtod(delay.c_str(), nullptr);
    // Written as a negated range so that NaN fails it too. Text that is no number already reads as
    // 0, and fractions are cut off below: "2.9" adds 2 seconds.
    if (!(seconds >= 0.0 && seconds < 1e9)) {
        seconds = 0.0;
    }
    const Reminder added{nowSeconds + static_cast<std::int64_t>(seconds), message};
    std::vector<Reminder> reminders = load();
    reminders.push_back(added);
    save(reminders);
    return added;
}

std::vector<Reminder> ReminderFile::takeDue(std::int64_t nowSeconds) const {
    std::vector<Reminder> reminders = load();
    std::vector<Reminder> due;
    std::vector<Reminder> later;
    // A reminder due exactly at nowSeconds counts as due. Both lists keep the file's order, and
    // the file is rewritten only when something was taken out.
    for (const Reminder& r : reminders) {
        (r.due > nowSeconds ? later : due).push_back(r);
    }
    if (!due.empty()) {
        save(later);
    }
    return due;
}

}  // namespace host
