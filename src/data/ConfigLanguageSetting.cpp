/*
 * Picks the language from the stored setting or the device and derives its English name from the
 * number. Number and name are set together, because the record stores compare the name with that
 * of their last load to decide whether to reload. A language change thus reaches them at their
 * next use, with no call from here.
 */
#include "data/ConfigLanguageSetting.h"

#include <array>
#include <memory>

#include "engine/base/Log.h"
#include "engine/platform/Language.h"
#include "engine/platform/SettingsStore.h"

namespace data {
namespace {

constexpr const char* kLanguageKey = "LanguageType";

}  // namespace

bool ConfigLanguageSetting::init() {
    queryUsedLanguage();
    return true;
}

int ConfigLanguageSetting::queryUsedLanguage() {
    int stored = engine::SettingsStore::getInstance()->getIntegerForKey(kLanguageKey, -1);
    // -1 doubles as the mark for "not set", so a stored -1 also falls back to the device language.
    curLanguage_ = stored != -1 ? stored : static_cast<int>(engine::Language::getDeviceLanguage());
    languageName_ = calcLanguageName(curLanguage_);
    return curLanguage_;
}

void ConfigLanguageSetting::setCurLanguage(int language) {
    auto* settings = engine::SettingsStore::getInstance();
    if (!settings->setIntegerForKey(kLanguageKey, language)) {
        engine::logError("ConfigLanguageSetting", "language %d is used for this run only: the choice was not saved",
                         language);
    }
    settings->flush();
    curLanguage_ = language;
    languageName_ = calcLanguageName(language);
}

std::string ConfigLanguageSetting::calcLanguageName(int language) {
    // Dutch (6) has no table of its own and shares the default texts.
    static constexpr std::array<const char*, 13> kNames{
        "English", "Chinese", "French",   "Italian",   "German",     "Spanish", "Default",
        "Russian", "Korean",  "Japanese", "Hungarian", "Portuguese", "Arabic",
    };
    // 13 or -2 is named "Default" here, while curLanguage_ keeps the number itself.
    if (language < 0 || language >= static_cast<int>(kNames.size())) {
        return "Default";
    }
    return kNames[static_cast<size_t>(language)];
}

}  // namespace data
