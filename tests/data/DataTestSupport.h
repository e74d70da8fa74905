#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "data/ConfigLanguageSetting.h"
#include "data/ConfigTemplates.h"
#include "data/GameSaveData.h"
#include "data/PicDataManager.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Language.h"
#include "engine/platform/SettingsStore.h"
#include "support/TestSupport.h"

namespace datatest {

/// Releases every configuration store so the next use reads its table again.
inline void releaseAllStores() {
    data::releaseAllConfigStores();
}

/// A fresh settings file, writable folder and search path per test; every singleton of the data layer is reset
/// before and after, and the device language is English. Tables written with writeTable() win over the shipped
/// ones in resources/configXml.
class DataTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* files = engine::FileUtils::getInstance();
        savedSearchPaths_ = files->getSearchPaths();
        files->setResourceRoot(testsupport::resourcesDir());
        files->setWritablePath(dir_.file("writable/"));
        engine::FileUtils::createDirectory(dir_.file("writable"));
        engine::FileUtils::createDirectory(dir_.file("tables/configXml"));
        files->setSearchPaths({dir_.file("tables"), testsupport::resourcesDir()});
        ASSERT_TRUE(engine::SettingsStore::openInstanceAt(dir_.file("settings.sqlite")));
        engine::Language::setDeviceLanguage(engine::LanguageType::English);
        resetSingletons();
    }

    void TearDown() override {
        resetSingletons();
        engine::Language::clearDeviceLanguage();
        engine::SettingsStore::destroyInstance();
        engine::FileUtils::getInstance()->setSearchPaths(savedSearchPaths_);
    }

    static void resetSingletons() {
        data::PicDataManager::destroyInstance();
        data::GameSaveData::destroyInstance();
        data::ConfigLanguageSetting::destroyInstance();
        data::CommonTemplate::setPlatformFactsProvider({});
        engine::TimeSource::install(nullptr);
        releaseAllStores();
    }

    /// Writes configXml/<name> into the test's table folder (found before the shipped tables).
    void writeTable(const std::string& name, const std::string& xml) {
        testsupport::writeFile(dir_.file("tables/configXml/" + name), xml);
    }

    /// A table of rows, each given as its attribute text ("Key=\"a\" Text=\"b\"").
    static std::string tableXml(const std::vector<std::string>& rows) {
        std::string xml = "<?xml version=\"1.0\"?>\n<XML_TABLE>\n";
        for (const auto& row : rows) {
            xml += "  <row " + row + "/>\n";
        }
        return xml + "</XML_TABLE>\n";
    }

    engine::SettingsStore* settings() { return engine::SettingsStore::getInstance(); }

    testsupport::TempDir dir_;

private:
    std::vector<std::string> savedSearchPaths_;
};

/// Sets TZ for the life of the object (and tzset), restoring the previous value after.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        if (hadOld_) {
            old_ = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (hadOld_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool hadOld_ = false;
    std::string old_;
};

/// Seconds since the epoch of a UTC calendar time.
inline long long utcTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return static_cast<long long>(timegm(&fields));
}

/// Time zones the day tests run under: one without and two with daylight saving time.
struct ZoneCase {
    const char* tz;
    int standardOffsetHours;  // local standard time = UTC + this
};
inline const ZoneCase kZones[] = {
    {"UTC0", 0},
    {"EST5EDT,M3.2.0,M11.1.0", -5},
    {"CET-1CEST,M3.5.0,M10.5.0/3", 1},
};

}  // namespace datatest
