/*
 * Looks up display texts in the message table and fills in their integer conversions. The
 * formatter copies plain characters itself, rebuilds one conversion at a time as a small
 * directive, checks it, and then gives that directive and a single value to snprintf.
 */
#include "data/MessageText.h"

#include <cstdio>
#include <cstring>

#include "data/ConfigTemplates.h"

namespace data {
namespace {

constexpr int kMaxWidth = 64;

// Reads up to two digits; false when the number is larger than kMaxWidth.
bool readSmallNumber(const std::string& text, size_t& i, std::string& directive) {
    // The limit is checked after each digit, so value stops at 649 at most and a long run of
    // digits cannot overflow it. Finding no digit also succeeds, which lets "%d" and "%.d"
    // through.
    int value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        if (value > kMaxWidth) {
            return false;
        }
        directive.push_back(text[i++]);
    }
    return true;
}

}  // namespace

bool isMessageExisit(const std::string& key) {
    return MessageTemplate::Exist(key);
}

std::string messageText(const std::string& key) {
    const MessageTemplate* message = MessageTemplate::Tem(key);
    return message != nullptr ? message->Text : key;
}

bool formatIntegers(const std::string& format, std::initializer_list<int> values, std::string& out) {
    std::string result;
    const int* next = values.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            result.push_back(format[i]);
            continue;
        }
        if (++i >= format.size()) {
            return false;
        }
        if (format[i] == '%') {
            result.push_back('%');
            continue;
        }
        std::string directive = "%";
        // In "%02d" the 0 is taken here as a flag and the 2 below as the width, so 7 becomes "07".
        while (i < format.size() && std::strchr("-+ #0", format[i]) != nullptr) {
            directive.push_back(format[i++]);
        }
        if (!readSmallNumber(format, i, directive)) {
            return false;
        }
        if (i < format.size() && format[i] == '.') {
            directive.push_back(format[i++]);
            if (!readSmallNumber(format, i, directive)) {
                return false;
            }
        }
        // strchr also matches the terminator of its list, so a zero character inside the text
        // needs its own test.
        if (i >= format.size() || std::strchr("diuxXo", format[i]) == nullptr || format[i] == '\0' ||
            next == values.end()) {
            return false;
        }
        char conversion = format[i];
        directive.push_back(conversion);
        // Width and precision are each at most 64, so even with a sign or prefix the output fits.
        char buffer[160];
        int value = *next++;
        int written = (conversion == 'd' || conversion == 'i')
                          ? std::snprintf(buffer, sizeof buffer, directive.c_str(), value)
                          : std::snprintf(buffer, sizeof buffer, directive.c_str(), static_cast<unsigned>(value));
        if (written < 0) {
            return false;
        }
        result.append(buffer,
                      static_cast<size_t>(written) < sizeof buffer ? static_cast<size_t>(written) : sizeof buffer - 1);
    }
    out = std::move(result);
    return true;
}

}  // namespace data
