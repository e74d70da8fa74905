#pragma once

#include <string_view>

namespace engine {

/// The engine's language numbers. The values are stored in settings and sent to servers, so they never change.
enum class LanguageType : int {
    English = 0,
    Chinese = 1,
    French = 2,
    Italian = 3,
    German = 4,
    Spanish = 5,
    Dutch = 6,
    Russian = 7,
    Korean = 8,
    Japanese = 9,
    Hungarian = 10,
    Portuguese = 11,
    Arabic = 12,
};

/// The language the device runs in. On Linux that is the locale of the messages (LC_ALL, then LC_MESSAGES, then
/// LANG; the first one set and not empty wins). The game's command line can set it explicitly instead.
class Language {
public:
    /// The explicitly set language when there is one, else the one of the locale (English when unknown).
    static LanguageType getDeviceLanguage();
    /// Makes getDeviceLanguage() answer this language from now on, whatever the locale says.
    static void setDeviceLanguage(LanguageType language);
    /// Goes back to reading the locale.
    static void clearDeviceLanguage();

    /// The language of a locale name such as "de_DE.UTF-8", "pt_BR" or "zh-CN"; "C", "POSIX" and names of
    /// languages the engine does not know give English.
    static LanguageType fromLocaleName(std::string_view locale);
    /// Reads a command-line value: a language number 0-12 or a locale-style code ("fr", "fr-fr", "de_DE").
    /// Returns false (and leaves out alone) for anything else.
    static bool parse(std::string_view text, LanguageType& out);
};

}  // namespace engine
