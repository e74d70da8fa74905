#pragma once

#include <string>

#include "engine/base/Singleton.h"

namespace data {

/// The language the game runs in, as the engine's language number and as an English name. The name decides when
/// the configuration stores reload; the choice is kept in the settings under "LanguageType".
/// One instance per process: getInstance() makes it and reads the stored or the device language; destroyInstance().
class ConfigLanguageSetting : public engine::Singleton<ConfigLanguageSetting> {
public:
    /// Same as getInstance().
    static ConfigLanguageSetting* instance() { return getInstance(); }
    /// Same as destroyInstance().
    static void release() { destroyInstance(); }
    /// Reads the language in use (queryUsedLanguage).
    bool init();

    /// Current language = the stored "LanguageType" when set (not -1), else the device language. Returns it.
    int queryUsedLanguage();
    /// Stores the number, flushes the settings and makes it current.
    void setCurLanguage(int language);
    int getCurLanguage() const { return curLanguage_; }
    const std::string& getCurLanguageName() const { return languageName_; }

    /// "English", "Chinese", ... for 0-12 ("Default" for Dutch and every other number).
    static std::string calcLanguageName(int language);

private:
    friend class engine::Singleton<ConfigLanguageSetting>;
    ConfigLanguageSetting() = default;

    int curLanguage_ = 0;
    std::string languageName_ = "English";
};

}  // namespace data
