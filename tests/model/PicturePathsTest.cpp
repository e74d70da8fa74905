#include <gtest/gtest.h>

#include <string>

#include "engine/platform/FileUtils.h"
#include "model/PicturePaths.h"
#include "model/PixelMap.h"
#include "support/TestSupport.h"

using model::PicturePaths;
using File = model::PicturePaths::File;
using testsupport::TempDir;

namespace {

// Points the writable folder and the resource root at folders of the test; shipped files go under the root.
class PicturePathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousWritable_ = files()->getWritablePath();
        previousRoot_ = files()->getResourceRoot();
        previousPaths_ = files()->getSearchPaths();
        engine::FileUtils::createDirectory(writable());
        files()->setWritablePath(writable());
        files()->setSearchPaths({});
        files()->setResourceRoot(dir_.file("res/"));
    }
    void TearDown() override {
        files()->setWritablePath(previousWritable_);
        files()->setResourceRoot(previousRoot_);
        files()->setSearchPaths(previousPaths_);
    }
    // A home folder whose name holds "Import" and "pictureData": only the part below the writable folder counts.
    std::string writable() const { return dir_.file("Imports/pictureData-home/"); }
    void put(const std::string& path, const std::string& text = "x") {
        engine::FileUtils::createDirectory(path.substr(0, path.rfind('/')));
        testsupport::writeFile(path, text);
    }
    static engine::FileUtils* files() { return engine::FileUtils::getInstance(); }

    TempDir dir_;
    std::string previousWritable_, previousRoot_;
    std::vector<std::string> previousPaths_;
};

TEST_F(PicturePathsTest, EachFileHasOneShippedAndOnePlayerPlace) {
    struct Case {
        const char* name;
        File file;
        const char* shipped;
        const char* player;  // below the writable folder
    };
    const Case cases[] = {
        {"Fashion/pic_03", File::Image, "game/picture/Fashion/pic_03.png", "picture/Fashion/pic_03.png"},
        {"Fashion/pic_03", File::Picture, "game/pictureData/Fashion/pic_03.qm1", "pictureData/Fashion/pic_03.qm1"},
        {"Import/pic_7", File::State, "game/pictureData/Import/pic_7.qm2", "pictureData/Import/pic_7.qm2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PicturePaths::shippedPath(c.name, c.file), c.shipped) << c.name;
        EXPECT_EQ(PicturePaths::playerPath(c.name, c.file), writable() + c.player) << c.name;
    }
    EXPECT_TRUE(PicturePaths::isImport("Import/pic_7"));
    EXPECT_FALSE(PicturePaths::isImport("Fashion/pic_03"));
    EXPECT_EQ(PicturePaths::categoryDataFolder("game/picture/Food_0/"), writable() + "pictureData/Food_0");
    EXPECT_EQ(PicturePaths::categoryDataFolder("Food_0"), writable() + "pictureData/Food_0");
}

TEST_F(PicturePathsTest, TheFileToReadFollowsTheListAndTheCopiesThatExist) {
    put(writable() + "pictureData/Fashion/pic_01.qm2");
    put(writable() + "picture/Import/pic_2.png");
    struct Case {
        const char* name;
        File file;
        bool listed;
        std::string expected;
    };
    const Case cases[] = {
        {"Fashion/pic_01", File::State, true, writable() + "pictureData/Fashion/pic_01.qm2"},
        {"Fashion/pic_01", File::State, false, "game/pictureData/Fashion/pic_01.qm2"},  // not the player's
        {"Fashion/pic_02", File::State, true, "game/pictureData/Fashion/pic_02.qm2"},   // listed, no copy yet
        {"Import/pic_2", File::Picture, false, writable() + "importData/Import/pic_2.qm1"},
        {"Import/pic_2", File::Picture, true, writable() + "importData/Import/pic_2.qm1"},
        {"Import/pic_2", File::Image, true, writable() + "picture/Import/pic_2.png"},
        {"Import/pic_2", File::Image, false, "game/picture/Import/pic_2.png"},  // thumbnails have no import copy
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PicturePaths::pathToRead(c.name, c.file, c.listed), c.expected)
            << c.name << PicturePaths::extension(c.file) << " listed " << c.listed;
    }
}

TEST_F(PicturePathsTest, UpgradeCounterpartLooksOnlyBelowTheWritableFolder) {
    struct Case {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {writable() + "pictureData/Fashion/pic_01.qm2", "game/pictureData/Fashion/pic_01.qm2"},
        {writable() + "pictureData/Import/pic_1.qm2", ""},  // an import
        {writable() + "importData/Import/pic_1.qm2", ""},   // an import's untouched copy
        {writable() + "elsewhere/pic_01.qm2", ""},          // no "pictureData" below the writable folder
        {"game/pictureData/Fashion/pic_01.qm2", ""},        // the shipped file itself
        {"/w/pictureData/Import/pic_2.qm2", ""},            // outside the writable folder, the whole path
        {"/w/pictureData/Fashion/pic_2.qm2", "game/pictureData/Fashion/pic_2.qm2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PicturePaths::shippedCounterpart(c.path), c.expected) << c.path;
    }
}

// The fault this guards against: a player whose home folder is called "Imports" never had an old colouring state
// upgraded, because the whole path was searched for "Import".
TEST_F(PicturePathsTest, AnOldStateUnderAnImportsHomeFolderIsUpgraded) {
    put(dir_.file("res/game/pictureData/Fashion/pic_01.qm2"), "ver7\n1\n1\n(0,0),(9,9,9),2,0");
    const std::string path = writable() + "pictureData/Fashion/pic_01.qm2";
    put(path, "ver3\n1\n1\n(0,0),(5,5,5),1,1");
    const auto map = model::PixelMap::deserializeFromFile(path);
    ASSERT_TRUE(map);
    EXPECT_EQ(model::PixelMap::serialize(*map), "ver7\n1\n1\n(0,0),(9,9,9),2,2") << "upgraded, still coloured";
}

}  // namespace
