/*
 * Picks the engine's language from two sources: a process-wide atomic override and, when that is
 * unset, the locale variables of the environment. Locale names and command-line text both end in
 * findCode, which cuts off the language part and looks it up in kCodes. Only the override is kept
 * between calls; the environment is read again each time.
 */
#include "engine/platform/Language.h"

#include <array>
#include <atomic>
#include <cstdlib>

namespace engine {
namespace {

// -1 means "not set": read the locale.
std::atomic<int> explicitLanguage{-1};

struct CodeEntry {
    std::string_view code;
    LanguageType language;
};

constexpr std::array<CodeEntry, 13> kCodes{{
    {"en", LanguageType::English},
    {"zh", LanguageType::Chinese},
    {"fr", LanguageType::French},
    {"it", LanguageType::Italian},
    {"de", LanguageType::German},
    {"es", LanguageType::Spanish},
    {"nl", LanguageType::Dutch},
    {"ru", LanguageType::Russian},
    {"ko", LanguageType::Korean},
    {"ja", LanguageType::Japanese},
    {"hu", LanguageType::Hungarian},
    {"pt", LanguageType::Portuguese},
    {"ar", LanguageType::Arabic},
}};

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The language part of a locale name: the letters before "_", "-", "." or "@", lower-cased.
bool findCode(std::string_view locale, LanguageType& out) {
    size_t end = 0;
    while (end < locale.size() && locale[end] != '_' && locale[end] != '-' && locale[end] != '.' &&
           locale[end] != '@') {
        ++end;
    }
    // "C" (one letter) and "POSIX" (five) leave here, so the three-character buffer below cannot
    // overrun.
    if (end < 2 || end > 3) {
        return false;
    }
    // The view takes its length from end, so the '\0' filler is not compared: "pt_BR" gives end 2
    // and looks up "pt".
    char code[3] = {lower(locale[0]), lower(locale[1]), end == 3 ? lower(locale[2]) : '\0'};
    std::string_view wanted(code, end);
    for (const auto& entry : kCodes) {
        if (entry.code == wanted) {
            out = entry.language;
            return true;
        }
    }
    return false;
}

const char* localeFromEnvironment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            return value;
        }
    }
    return "";
}

}  // namespace

LanguageType Language::getDeviceLanguage() {
    // Loaded once, so a clear on another thread between the test and the cast cannot turn -1 into
    // a language.
    int set = explicitLanguage.load();
    if (set >= 0) {
        return static_cast<LanguageType>(set);
    }
    return fromLocaleName(localeFromEnvironment());
}

void Language::setDeviceLanguage(LanguageType language) {
    explicitLanguage.store(static_cast<int>(language));
}

void Language::clearDeviceLanguage() {
    explicitLanguage.store(-1);
}

LanguageType Language::fromLocaleName(std::string_view locale) {
    // findCode writes only on a match, so English survives as the default and its result can be
    // ignored.
    LanguageType language = LanguageType::English;
    findCode(locale, language);
    return language;
}

bool Language::parse(std::string_view text, LanguageType& out) {
    if (text.empty()) {
        return false;
    }
    // Two digits at most keep the value below 100: "7" gives Russian, "12" Arabic, and "13" is
    // refused below.
    if (text.size() <= 2 && text[0] >= '0' && text[0] <= '9') {
        int value = 0;
        for (char c : text) {
            if (c < '0' || c > '9') {
                return false;
            }
            value = value * 10 + (c - '0');
        }
        if (value > static_cast<int>(LanguageType::Arabic)) {
            return false;
        }
        out = static_cast<LanguageType>(value);
        return true;
    }
    return findCode(text, out);
}

}  // namespace engine
