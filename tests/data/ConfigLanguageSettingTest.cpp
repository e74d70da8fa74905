/*
 * Checks how a language number is chosen, stored and turned into a name. The setting starts from
 * the device language, and a stored "LanguageType" takes its place once one exists. The fixture
 * supplies the settings, and releasing the singleton stands in for a restart.
 */
#include <gtest/gtest.h>

#include "DataTestSupport.h"
#include "data/ConfigLanguageSetting.h"

using data::ConfigLanguageSetting;
using engine::LanguageType;

namespace {

class ConfigLanguageSettingTest : public datatest::DataTest {};

TEST_F(ConfigLanguageSettingTest, NamesEveryLanguageNumber) {
    // Numbers past either end of the table, such as 13 and -1, share the name of number 6.
    const std::pair<int, const char*> names[] = {
        {0, "English"},    {1, "Chinese"},     {2, "French"},  {3, "Italian"},  {4, "German"},
        {5, "Spanish"},    {6, "Default"},     {7, "Russian"}, {8, "Korean"},   {9, "Japanese"},
        {10, "Hungarian"}, {11, "Portuguese"}, {12, "Arabic"}, {13, "Default"}, {-1, "Default"},
    };
    for (const auto& [number, name] : names) {
        EXPECT_EQ(ConfigLanguageSetting::calcLanguageName(number), name) << number;
    }
}

TEST_F(ConfigLanguageSettingTest, UsesTheDeviceLanguageUntilOneIsStored) {
    engine::Language::setDeviceLanguage(LanguageType::Dutch);
    ConfigLanguageSetting* setting = ConfigLanguageSetting::instance();
    EXPECT_EQ(setting->getCurLanguage(), 6);
    EXPECT_EQ(setting->getCurLanguageName(), "Default");
    // Falling back to the device language must not store it as a choice.
    EXPECT_FALSE(settings()->hasKey("LanguageType"));

    setting->setCurLanguage(12);
    EXPECT_EQ(setting->getCurLanguageName(), "Arabic");
    EXPECT_EQ(settings()->getIntegerForKey("LanguageType", -1), 12);

    // A new instance reads the stored choice, not the device.
    ConfigLanguageSetting::release();
    // German would be number 4, so reading 12 proves that the stored value wins.
    engine::Language::setDeviceLanguage(LanguageType::German);
    EXPECT_EQ(ConfigLanguageSetting::instance()->getCurLanguage(), 12);
    EXPECT_EQ(ConfigLanguageSetting::instance()->getCurLanguageName(), "Arabic");

    // A stored number outside the table names the default texts.
    settings()->setIntegerForKey("LanguageType", 40);
    // The number comes back unchanged; just its name falls back.
    EXPECT_EQ(ConfigLanguageSetting::instance()->queryUsedLanguage(), 40);
    EXPECT_EQ(ConfigLanguageSetting::instance()->getCurLanguageName(), "Default");
}

}  // namespace
