// The shipped picture catalogue, read the way the game reads it: the tables through the catalogue, every picture
// through the location rules and the real picture readers, and the release schedule through a fixed clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Manifest.h"
#include "PictureStats.h"
#include "data/DataTestSupport.h"
#include "data/MessageText.h"
#include "engine/platform/Image.h"
#include "model/PixelImage.h"
#include "model/PixelMap.h"
#include "model/PixelUtils.h"
#include "scenes/GameUtils.h"

namespace {

namespace fs = std::filesystem;
using scenes::GameUtils;

// The generator's folder list, in its order.
const std::vector<std::string> kCategories = {"Animals",   "Fashion", "Food",  "Fun",    "People",    "Plants",
                                              "Valentine", "Cute",    "Emoji", "Places", "Festivals", "Games"};

// The largest side is therefore 100 cells, with keys from 0 to 99.
constexpr int kMaxSide = 100;  // the board's cell keys serve 0..99
constexpr int kMinColors = 3;
constexpr int kMaxColors = 20;  // the generator's palette
// A picture that is nearly all one colour, or has two colours a player cannot tell apart, is no fun to colour.
constexpr double kMaxLargestShare = 0.8;
// The smallest distance allowed between the two nearest colours of a picture, as measurePicture
// reports it.
constexpr double kMinColorDistance = 10.0;

// The tests take an empty result to mean that the file is missing.
std::string fullPath(const std::string& relative) {
    return engine::FileUtils::getInstance()->fullPathForFilename(relative);
}

// Runs each test on the shipped tables with a clock that moves only when a test sets it, so the
// release of pictures does not depend on the day the tests run.
class CatalogueContentTest : public datatest::DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        // At the start date, before anything is released after it.
        clock_ = std::make_shared<engine::FixedTimeSource>(0);
        // The fixed clock is in place before the manager is fetched, so times the manager asks for
        // come from this test. It starts at 0 and is then set to the start date, which has to be
        // read from the table.
        engine::TimeSource::install(clock_);
        clock_->setNowSeconds(beginSeconds());
        manager_ = data::PicDataManager::getInstance();
    }

    // The start date is stored as a whole number in the text of the "beginTime" row; intToTime
    // turns it into the seconds the clock works with.
    static long beginSeconds() {
        return data::PicDataManager::intToTime(std::stoi(data::HotUpdateInfoTemplate::Tem("beginTime")->info));
    }

    // Every picture name of the category rows, in table order.
    std::vector<std::string> categoryPictures() const {
        // Names listed twice would stay twice, so the size can be compared with the number of time
        // pieces.
        std::vector<std::string> names;
        auto items = manager_->getPicItems();
        for (const auto& key : manager_->getPicKeys()) {
            for (const auto& pic : items[key].pics) {
                names.push_back(pic);
            }
        }
        return names;
    }

    std::shared_ptr<engine::FixedTimeSource> clock_;
    data::PicDataManager* manager_ = nullptr;
};

TEST_F(CatalogueContentTest, CategoriesFollowTheGeneratorsFolderList) {
    // Both sides are lists, so the order of the categories counts as well as their names.
    EXPECT_EQ(manager_->getPicKeys(), kCategories);
    auto items = manager_->getPicItems();
    std::set<std::string> unique;
    for (const auto& key : kCategories) {
        const data::CategoryPics& category = items[key];
        EXPECT_GE(category.pics.size(), 10u) << key;
        EXPECT_EQ(category.pics.size(), category.timePieces.size()) << key;
        EXPECT_FALSE(category.titleSrc.empty()) << key;
        EXPECT_FALSE(category.shadowSrc.empty()) << key;
        for (const auto& pic : category.pics) {
            // Looking for the prefix at position 0 alone makes this a "starts with" test: for
            // Animals, the name must begin with "Animals/pic_".
            EXPECT_EQ(pic.rfind(key + "/pic_", 0), 0u) << pic << " is not in its category's folder";
            // The set is shared by all categories, so a picture listed in two of them is found
            // too.
            EXPECT_TRUE(unique.insert(pic).second) << pic << " is listed twice";
        }
    }
    // Twelve categories of ten pictures would give only 120, so the total is a limit of its own.
    EXPECT_GE(unique.size(), 150u);
    // Every New picture is also a picture of its category, released at the same step.
    const data::CategoryPics fresh = manager_->getNewPics();
    ASSERT_EQ(fresh.pics.size(), fresh.timePieces.size());
    for (size_t i = 0; i < fresh.pics.size(); ++i) {
        // The category is the part before the slash: "Animals/pic_01" gives "Animals".
        const std::string key = fresh.pics[i].substr(0, fresh.pics[i].find('/'));
        const auto& category = items[key];
        auto at = std::find(category.pics.begin(), category.pics.end(), fresh.pics[i]);
        // The assertion has to come first, because the next line turns the found position into an
        // index.
        ASSERT_NE(at, category.pics.end()) << fresh.pics[i];
        // The lists pics and timePieces belong together by index, so the position of the picture
        // also finds its release step.
        EXPECT_EQ(category.timePieces[size_t(at - category.pics.begin())], fresh.timePieces[i]) << fresh.pics[i];
    }
}

TEST_F(CatalogueContentTest, EveryPictureLoadsThroughTheRealReadersWithinLimits) {
    const std::vector<std::string> names = categoryPictures();
    // Without this, an empty catalogue would pass, as the loop would have nothing to check.
    ASSERT_FALSE(names.empty());
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const std::string lb1 = GameUtils::getLb1FilePath(name);
        const std::string lb2 = GameUtils::getLb2FilePath(name);
        const std::string pic = GameUtils::getPicFilePath(name);
        EXPECT_EQ(lb1, "game/pictureData/" + name + ".qm1");
        // A picture consists of three files: the cells by colour, the colouring state to start
        // from, and the gallery image.
        for (const auto& file : {lb1, lb2, pic}) {
            EXPECT_FALSE(fullPath(file).empty()) << file << " is missing";
        }
        const auto image = model::PixelImage::deserializeFromFile(lb1);
        const auto map = model::PixelMap::deserializeFromFile(lb2);
        // The checks below use both objects, so a file that cannot be read ends the test here.
        ASSERT_NE(image, nullptr);
        ASSERT_NE(map, nullptr);

        const int width = image->getImageWidth();
        const int height = image->getImageHeight();
        EXPECT_TRUE(width >= 1 && width <= kMaxSide && height >= 1 && height <= kMaxSide) << width << "x" << height;
        const content::PictureStats stats = content::measurePicture(*image);
        EXPECT_GE(stats.colors, kMinColors);
        EXPECT_LE(stats.colors, kMaxColors);
        EXPECT_LE(stats.largestShare, kMaxLargestShare) << "mostly one colour";
        EXPECT_GE(stats.nearestDistance, kMinColorDistance) << "two colours too alike";

        // The cells are grouped by colour, and one set across the colours finds a cell that is
        // claimed by two of them. Its size is then the number of different cells, which the state
        // must match.
        std::set<std::pair<int, int>> cells;
        for (const auto& [color, array] : image->getDataMap()) {
            for (const auto& p : array->getPixelList()) {
                EXPECT_TRUE(p.x >= 0 && p.x < width && p.y >= 0 && p.y < height) << p.x << "," << p.y;
                EXPECT_TRUE(cells.insert({p.x, p.y}).second) << "cell " << p.x << "," << p.y << " twice";
            }
        }
        // The colouring state is the untouched state of this very picture, written as the current version.
        EXPECT_EQ(testsupport::readFile(fullPath(lb2)).substr(0, 5), "ver7\n");
        EXPECT_EQ(map->getImageWidth(), width);
        EXPECT_EQ(map->getImageHeight(), height);
        EXPECT_EQ(map->getPixelCount(), int(cells.size()));
        EXPECT_TRUE(map->isAllPixelNotColored());
        // A state made from the picture is compared cell by cell with the shipped one. Together
        // with the equal cell count above, this leaves no room for extra cells in the shipped
        // state.
        const model::PixelMap fresh(*image);
        for (const auto& [pos, info] : fresh.getPixelStatusMap()) {
            EXPECT_EQ(map->getPixelInfo(pos), info) << pos.x << "," << pos.y;
        }
    }
}

TEST_F(CatalogueContentTest, ShippedSourcesConvertToTheShippedPictures) {
    // The generator's sources lie beside the gallery images; converting them again gives the shipped files.
    for (const auto& name : categoryPictures()) {
        SCOPED_TRACE(name);
        const size_t slash = name.find('/');
        // The folder gets "_0" and the rest keeps its slash: "Animals/pic_01" becomes
        // "game/picture/Animals_0/pic_01.png".
        const std::string source = "game/picture/" + name.substr(0, slash) + "_0" + name.substr(slash) + ".png";
        engine::Image image;
        ASSERT_TRUE(image.initWithImageFile(source)) << image.lastError();
        const auto converted = model::PixelUtils::pixelScan2(image, 20, 1);
        // The comparison is of the whole serialized text, so a change in the converter or in the
        // file format fails here until the shipped files are made again.
        EXPECT_EQ(model::PixelImage::serialize(*converted),
                  testsupport::readFile(fullPath(GameUtils::getLb1FilePath(name))));
    }
}

TEST_F(CatalogueContentTest, GalleryImagesShowTheGreyPreviewOfTheBoard) {
    for (const auto& name : categoryPictures()) {
        SCOPED_TRACE(name);
        const auto picture = model::PixelImage::deserializeFromFile(GameUtils::getLb1FilePath(name));
        ASSERT_NE(picture, nullptr);
        engine::Image gallery;
        ASSERT_TRUE(gallery.initWithImageFile(GameUtils::getPicFilePath(name))) << gallery.lastError();
        // The loop below steps through the data four bytes at a time, so the image must have an
        // alpha channel.
        ASSERT_TRUE(gallery.hasAlpha());
        const int columns = picture->getImageWidth();
        const int rows = picture->getImageHeight();
        ASSERT_EQ(gallery.getWidth() % columns, 0);
        // k is the side of one cell in image pixels. A picture 40 cells wide in a 160 pixel image
        // gives k = 4, and the height must then be its rows times 4.
        const int k = gallery.getWidth() / columns;
        ASSERT_EQ(gallery.getHeight(), rows * k);
        EXPECT_GE(gallery.getWidth(), 128) << "too small for a gallery tile";

        // Each cell's block is its colour's grey, fully opaque; where there is no cell, nothing is drawn.
        std::vector<int> expected(size_t(columns) * size_t(rows), -1);
        for (const auto& [color, array] : picture->getDataMap()) {
            for (const auto& p : array->getPixelList()) {
                // The board counts rows from the bottom, the image from the top. In a picture of
                // 30 rows, the cells with y = 0 belong to image row 29.
                expected[size_t(rows - 1 - p.y) * size_t(columns) + size_t(p.x)] = color.toGreyScale().r;
            }
        }
        // Wrong pixels are counted and checked once, so a bad image gives one failure and not
        // thousands.
        int wrong = 0;
        const uint8_t* data = gallery.getData();
        for (int y = 0; y < gallery.getHeight(); ++y) {
            for (int x = 0; x < gallery.getWidth(); ++x) {
                const uint8_t* px = data + (size_t(y) * size_t(gallery.getWidth()) + size_t(x)) * 4;
                // Dividing by k brings each pixel back to its cell: with k = 4, pixels 0 to 3
                // belong to column 0.
                const int grey = expected[size_t(y / k) * size_t(columns) + size_t(x / k)];
                // Where there is no cell, only the alpha is checked; the colour bytes of a
                // transparent pixel do not matter.
                const bool ok = grey < 0 ? px[3] == 0 : px[3] == 255 && px[0] == grey && px[1] == grey && px[2] == grey;
                wrong += ok ? 0 : 1;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(CatalogueContentTest, ReleasesOneNewPictureADayForAtLeastThirtyDays) {
    const data::CategoryPics fresh = manager_->getNewPics();
    const std::vector<std::string> all = categoryPictures();
    // Gives the indexes of the pieces that may be shown at the clock's present time, so the result
    // changes as the clock is moved.
    auto released = [&](const std::vector<std::string>& pieces) {
        std::set<size_t> out;
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (manager_->checkPicCanShow(pieces[i])) {
                out.insert(i);
            }
        }
        return out;
    };
    std::vector<std::string> allPieces;
    auto items = manager_->getPicItems();
    for (const auto& key : manager_->getPicKeys()) {
        allPieces.insert(allPieces.end(), items[key].timePieces.begin(), items[key].timePieces.end());
    }

    // An hour into each day after the start date: the day's picture has come, the next one has not.
    const long day = manager_->getTimePiece();
    ASSERT_EQ(day, 86400);
    std::set<size_t> previous = released(fresh.timePieces);
    size_t previousAll = released(allPieces).size();
    EXPECT_FALSE(previous.empty()) << "the New row is empty at the first start";
    int days = 0;
    // The upper bound keeps the loop finite; it normally ends at the break. On day 1 the clock
    // stands 86400 + 3600 = 90000 seconds after the start.
    for (int d = 1; d <= 1000; ++d) {
        clock_->setNowSeconds(beginSeconds() + d * day + 3600);
        const std::set<size_t> now = released(fresh.timePieces);
        const size_t nowAll = released(allPieces).size();
        // A day without a new picture ends the count, whether the schedule is over or has a gap.
        // The size checks after the loop tell the two apart, since a gap leaves pictures
        // unreleased.
        if (now.size() == previous.size()) {
            break;  // the schedule has run out
        }
        // Two pictures on one day fail here just as a lost one does.
        ASSERT_EQ(now.size(), previous.size() + 1) << "day " << d;
        EXPECT_EQ(nowAll, previousAll + 1) << "day " << d << ": the category rows gain the same picture";
        previous = now;
        previousAll = nowAll;
        ++days;
    }
    EXPECT_GE(days, 30);
    EXPECT_EQ(previous.size(), fresh.pics.size()) << "a New picture is never released";
    // By the last day the category rows must be fully released too, not just the New row.
    EXPECT_EQ(previousAll, all.size());
}

TEST_F(CatalogueContentTest, CountDownLeadsToEachDaysPicture) {
    // At the start the count-down names the first day's picture; once it is due the next one follows.
    const data::CategoryPics fresh = manager_->getNewPics();
    std::map<int, std::string> byDay;
    for (size_t i = 0; i < fresh.pics.size(); ++i) {
        // The time piece is read as a day number. Pictures with the same number share one entry
        // and the last one stays; the checks use days 1 and 2. A missing day gives an empty name,
        // which then fails the comparison.
        byDay[std::stoi(fresh.timePieces[i])] = fresh.pics[i];
    }
    manager_->updateNextReleasePicTime();
    EXPECT_EQ(manager_->getReleasePicFileName(), byDay[1]);
    EXPECT_FALSE(manager_->getReleasePicCountDown().empty());
    // The clock moves on by exactly one day, the moment the first picture is due. The count-down
    // is read before the name, and updateNextReleasePicTime is not called a second time.
    clock_->setNowSeconds(beginSeconds() + manager_->getTimePiece());
    EXPECT_EQ(manager_->getReleasePicCountDown(), data::messageText("main:t_timelimit"));
    EXPECT_EQ(manager_->getReleasePicFileName(), byDay[2]);
}

TEST_F(CatalogueContentTest, TablesAreTheManifestsOwn) {
    // The tables are generated from the manifest; a hand edit shows up here.
    const std::string root = testsupport::resourcesDir() + "../";
    content::Manifest manifest;
    std::string error;
    ASSERT_TRUE(
        content::parseManifest(testsupport::readFile(root + "tools/content/pictures/manifest.txt"), manifest, error))
        << error;
    // The tables are written from the manifest in memory and compared as whole texts, so even a
    // changed space in a shipped table is found. Change the manifest and generate the tables again
    // instead of editing them.
    const content::CatalogueTables tables = content::writeTables(manifest);
    const std::string config = testsupport::resourcesDir() + "configXml/";
    EXPECT_EQ(testsupport::readFile(config + "ClassifyItemTemplate.xml"), tables.classifyItem);
    EXPECT_EQ(testsupport::readFile(config + "AddPictureTemplate.xml"), tables.addPicture);
    EXPECT_EQ(testsupport::readFile(config + "HotUpdateInfoTemplate.xml"), tables.hotUpdateInfo);
    EXPECT_EQ(testsupport::readFile(config + "AdsBannerTemplate.xml"), tables.adsBanner);
}

TEST_F(CatalogueContentTest, FramesAndBannersTheTablesNameExist) {
    // The test is skipped only if neither the file lookup nor the file system finds the folder; a
    // folder that is there but lacks images must fail.
    if (fullPath("game/UI/").empty() && !fs::is_directory(testsupport::resourcesDir() + "game/UI")) {
        GTEST_SKIP() << "no UI art in this tree yet";
    }
    std::vector<std::string> files;
    auto items = manager_->getPicItems();
    for (const auto& key : manager_->getPicKeys()) {
        // The tables hold bare names, so the folder and the ending are added here.
        files.push_back("game/UI/frame/" + items[key].titleSrc + ".png");
        files.push_back("game/UI/frame/" + items[key].shadowSrc + ".png");
    }
    files.push_back("game/UI/frame/" + manager_->getNewPics().titleSrc + ".png");
    files.push_back("game/UI/frame/" + manager_->getNewPics().shadowSrc + ".png");
    const data::AdsBannerTemplate* banners = data::AdsBannerTemplate::Tem("types");
    ASSERT_NE(banners, nullptr);
    std::vector<std::string> images;
    // The background images of the "types" row stand in one text, separated by colons.
    data::PicDataManager::split(banners->bgSrc, ':', images);
    for (const auto& image : images) {
        files.push_back("game/UI/ads/" + image + ".png");
    }
    for (const auto& file : files) {
        EXPECT_FALSE(fullPath(file).empty()) << file << " is missing";
    }
}

TEST_F(CatalogueContentTest, CatalogueStaysSmall) {
    // Adds up the regular files at all depths; folders count as 0. The iterator throws if the
    // folder does not exist, so each category needs both its gallery folder and its "_0" folder.
    auto folderBytes = [](const fs::path& folder) {
        std::uintmax_t total = 0;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            total += entry.is_regular_file() ? entry.file_size() : 0;
        }
        return total;
    };
    const fs::path resources = testsupport::resourcesDir();
    EXPECT_LT(folderBytes(resources), 25u * 1024 * 1024);
    // The catalogue's share is the picture data plus, for each category, the gallery images and
    // their sources. It has its own limit of 8 MiB within the 25 MiB for all resources.
    std::uintmax_t catalogue = folderBytes(resources / "game/pictureData");
    for (const auto& key : kCategories) {
        catalogue +=
            folderBytes(resources / "game/picture" / key) + folderBytes(resources / "game/picture" / (key + "_0"));
    }
    EXPECT_LT(catalogue, 8u * 1024 * 1024);
}

}  // namespace
