/*
 * Checks how a language is chosen from locale names, from the environment and from command line
 * text. The device language comes from the first of LC_ALL, LC_MESSAGES and LANG that is not
 * empty, unless one was set by hand, and English is the fallback. ScopedLocaleEnv swaps those
 * variables for one block at a time; they belong to the whole process, so the blocks must run one
 * after another.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/platform/Language.h"

using engine::Language;
using engine::LanguageType;

namespace {

// Sets the locale variables for the life of the object and puts the old values back after.
class ScopedLocaleEnv {
public:
    // A null argument removes the variable, while an empty string leaves it set but empty; the
    // tests need both. The index passed to set() must match the order of names in the destructor.
    ScopedLocaleEnv(const char* lcAll, const char* lcMessages, const char* lang) {
        set("LC_ALL", lcAll, 0);
        set("LC_MESSAGES", lcMessages, 1);
        set("LANG", lang, 2);
    }
    ~ScopedLocaleEnv() {
        const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        for (int i = 0; i < 3; ++i) {
            // A variable that was absent is removed again rather than set to an empty string.
            if (had_[i]) {
                setenv(names[i], old_[i].c_str(), 1);
            } else {
                unsetenv(names[i]);
            }
        }
    }

private:
    void set(const char* name, const char* value, int i) {
        const char* old = std::getenv(name);
        had_[i] = old != nullptr;
        // The text is copied because the pointer from getenv may no longer be valid once setenv
        // changes the variable.
        old_[i] = old ? old : "";
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    bool had_[3] = {};
    std::string old_[3];
};

TEST(LanguageTest, ReadsLocaleNames) {
    // Case, the separator and anything after the language code must not matter. Unsupported
    // languages, C, POSIX and a lone letter fall back to English.
    const std::pair<const char*, LanguageType> cases[] = {
        {"de_DE.UTF-8", LanguageType::German},
        {"fr_FR", LanguageType::French},
        {"nl_NL.UTF-8@euro", LanguageType::Dutch},
        {"pt_BR", LanguageType::Portuguese},
        {"zh-CN", LanguageType::Chinese},
        {"JA_JP", LanguageType::Japanese},
        {"ar", LanguageType::Arabic},
        {"hu_HU", LanguageType::Hungarian},
        {"C", LanguageType::English},
        {"POSIX", LanguageType::English},
        {"", LanguageType::English},
        {"sv_SE.UTF-8", LanguageType::English},
        {"d", LanguageType::English},
    };
    for (const auto& [locale, language] : cases) {
        EXPECT_EQ(Language::fromLocaleName(locale), language) << locale;
    }
}

TEST(LanguageTest, DeviceLanguageFollowsLocaleVariablesInOrderUnlessSet) {
    {
        ScopedLocaleEnv env("it_IT.UTF-8", "ru_RU", "ko_KR");
        EXPECT_EQ(Language::getDeviceLanguage(), LanguageType::Italian);
    }
    {
        ScopedLocaleEnv env("", "ru_RU", "ko_KR");  // set but empty counts as not set
        EXPECT_EQ(Language::getDeviceLanguage(), LanguageType::Russian);
    }
    {
        ScopedLocaleEnv env(nullptr, nullptr, "ko_KR.UTF-8");
        EXPECT_EQ(Language::getDeviceLanguage(), LanguageType::Korean);
        Language::setDeviceLanguage(LanguageType::Spanish);
        EXPECT_EQ(Language::getDeviceLanguage(), LanguageType::Spanish);
        // The chosen language outlives env, so it must be cleared here or it would leak into the
        // next block.
        Language::clearDeviceLanguage();
        EXPECT_EQ(Language::getDeviceLanguage(), LanguageType::Korean);
    }
    {
        ScopedLocaleEnv env(nullptr, nullptr, nullptr);
        EXPECT_EQ(Language::getDeviceLanguage(), LanguageType::English);
    }
}

TEST(LanguageTest, ParsesCommandLineValues) {
    const std::pair<const char*, LanguageType> good[] = {
        {"0", LanguageType::English}, {"12", LanguageType::Arabic},    {"4", LanguageType::German},
        {"fr", LanguageType::French}, {"de-de", LanguageType::German}, {"es_ES", LanguageType::Spanish},
    };
    for (const auto& [text, language] : good) {
        LanguageType out = LanguageType::English;
        EXPECT_TRUE(Language::parse(text, out)) << text;
        EXPECT_EQ(out, language) << text;
    }
    // Numbers run from 0 to 12, so 13 is the first one refused, and 1x shows that trailing
    // characters are not ignored. Starting from Korean reveals whether a failed parse writes to
    // out.
    for (const char* text : {"", "13", "99", "-1", "1x", "xx", "swedish"}) {
        LanguageType out = LanguageType::Korean;
        EXPECT_FALSE(Language::parse(text, out)) << text;
        EXPECT_EQ(out, LanguageType::Korean) << text;
    }
}

}  // namespace
