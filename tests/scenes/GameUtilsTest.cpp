/*
 * Checks which file paths a picture name resolves to: the shipped resources, the player's own
 * copies in the writable folder, or an import's untouched copy. Each test puts files on disk with
 * touch, lists the name through GameSaveData, and compares the three resolved paths as one Paths
 * value. An own copy is expected only when the name is listed and that file exists, so the tests
 * change the two conditions separately.
 */
#include <gtest/gtest.h>

#include "data/GameSaveData.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "framework/utils/KZUtils.h"
#include "scenes/GameUtils.h"
#include "support/TestSupport.h"

using data::GameSaveData;
using scenes::GameUtils;

namespace {

class GameUtilsTest : public ::testing::Test {
protected:
    // The writable path is set before writable_ is read from it, since every expected path is
    // built on that prefix. Dropping the GameSaveData instance keeps lists from an earlier test
    // out of this one.
    void SetUp() override {
        engine::FileUtils::getInstance()->setWritablePath(dir_.file("w/"));
        ASSERT_TRUE(engine::SettingsStore::openInstanceAt(dir_.file("settings.sqlite")));
        GameSaveData::destroyInstance();
        writable_ = framework::KZUtils::getWritableFolderPath();
    }
    void TearDown() override {
        GameSaveData::destroyInstance();
        engine::SettingsStore::destroyInstance();
    }
    // Needs a slash in the path: "picture/Fashion/pic_03.png" gives the folder "picture/Fashion".
    // The folder call is made for its effect, as its result is dropped.
    void touch(const std::string& relative) {
        size_t slash = relative.rfind('/');
        framework::KZUtils::getWritableFolderPath(relative.substr(0, slash));
        testsupport::writeFile(writable_ + relative, "x");
    }
    struct Paths {
        std::string pic, lb1, lb2;
        bool operator==(const Paths&) const = default;
    };
    static Paths paths(const std::string& name) {
        return {GameUtils::getPicFilePath(name), GameUtils::getLb1FilePath(name), GameUtils::getLb2FilePath(name)};
    }

    testsupport::TempDir dir_;
    std::string writable_;
};

TEST_F(GameUtilsTest, ShippedFilesUntilThePlayerHasListedOwnCopies) {
    const std::string name = "Fashion/pic_03";
    const Paths shipped{"game/picture/Fashion/pic_03.png", "game/pictureData/Fashion/pic_03.qm1",
                        "game/pictureData/Fashion/pic_03.qm2"};
    EXPECT_EQ(paths(name), shipped);

    // Own files without a listing are not used...
    touch("picture/Fashion/pic_03.png");
    touch("pictureData/Fashion/pic_03.qm1");
    touch("pictureData/Fashion/pic_03.qm2");
    EXPECT_EQ(paths(name), shipped);
    // ...nor is a listing of a longer name that merely starts with this one.
    GameSaveData::getInstance()->putNameFirstInList(GameSaveData::kWorksName, "Fashion/pic_030");
    EXPECT_EQ(paths(name), shipped);

    GameSaveData::getInstance()->putNameFirstInList(GameSaveData::kWorksName, name);
    EXPECT_EQ(paths(name),
              (Paths{writable_ + "picture/Fashion/pic_03.png", writable_ + "pictureData/Fashion/pic_03.qm1",
                     writable_ + "pictureData/Fashion/pic_03.qm2"}));

    // Each file is checked on its own.
    engine::FileUtils::removeFile(writable_ + "pictureData/Fashion/pic_03.qm2");
    // The name is still listed here, so only the deleted file falls back to the shipped one.
    EXPECT_EQ(GameUtils::getLb2FilePath(name), shipped.lb2);
}

TEST_F(GameUtilsTest, NamesThatWouldLeaveTheirFolderGetNoPath) {
    testsupport::LogCapture log;
    for (const char* name : {"../../etc/passwd", "Fashion/../../x", "/abs/pic_01", ""}) {
        // Listing the name first shows that the refusal comes from the name itself and not from a
        // missing listing.
        GameSaveData::getInstance()->putNameFirstInList(GameSaveData::kWorksName, name);
        EXPECT_EQ(paths(name), Paths{}) << name;
    }
    // Four names through three getters give 12 errors, one for each refused path.
    EXPECT_EQ(log.errorCount(), 4u * 3u);
}

TEST_F(GameUtilsTest, ImportsFallBackToTheirUntouchedCopy) {
    const std::string name = "Import/pic_7";
    // Unlisted, the image resolves to the resource path while both data files come from
    // importData.
    EXPECT_EQ(paths(name), (Paths{"game/picture/Import/pic_7.png", writable_ + "importData/Import/pic_7.qm1",
                                  writable_ + "importData/Import/pic_7.qm2"}));
    touch("pictureData/Import/pic_7.qm1");
    touch("pictureData/Import/pic_7.qm2");
    touch("picture/Import/pic_7.png");
    GameSaveData::getInstance()->putNameFirstInList(GameSaveData::kImportsName, name);
    EXPECT_EQ(paths(name), (Paths{writable_ + "picture/Import/pic_7.png", writable_ + "pictureData/Import/pic_7.qm1",
                                  writable_ + "pictureData/Import/pic_7.qm2"}));
}

}  // namespace
