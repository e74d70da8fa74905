#pragma once

#include <string>

#include "data/GameSaveData.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "framework/utils/KZUtils.h"
#include "kit/dialogs/KitUiTestSupport.h"
#include "support/TestSupport.h"

namespace dialogtest {

/// The kit's dialog fixture with a player of its own: a fresh writable folder and settings file, and the saved
/// progress read from them. restartApp() closes both and opens the same files again, as a new run would.
class DialogTest : public kituitest::KitUiTest {
protected:
    void SetUp() override {
        KitUiTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        engine::FileUtils::getInstance()->setWritablePath(dir_.file("w/"));
        ASSERT_TRUE(engine::SettingsStore::openInstanceAt(dir_.file("settings.sqlite")));
        data::GameSaveData::destroyInstance();
        writable = framework::KZUtils::getWritableFolderPath();
    }
    void TearDown() override {
        KitUiTest::TearDown();
        data::GameSaveData::destroyInstance();
        engine::SettingsStore::destroyInstance();
    }
    void restartApp() {
        data::GameSaveData::destroyInstance();
        engine::SettingsStore::destroyInstance();
        ASSERT_TRUE(engine::SettingsStore::openInstanceAt(dir_.file("settings.sqlite")));
    }
    /// Writes a player file below the writable folder.
    void writePlayerFile(const std::string& relative, const std::string& content = "x") {
        const size_t slash = relative.rfind('/');
        if (slash != std::string::npos) {
            framework::KZUtils::getWritableFolderPath(relative.substr(0, slash));
        }
        testsupport::writeFile(writable + relative, content);
    }
    bool playerFileExists(const std::string& relative) const {
        return engine::FileUtils::getInstance()->isFileExist(writable + relative);
    }
    static data::GameSaveData* saves() { return data::GameSaveData::getInstance(); }

    testsupport::TempDir dir_;
    std::string writable;
};

}  // namespace dialogtest
