#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/ConfigLanguageSetting.h"
#include "data/ConfigTemplates.h"
#include "data/GameSaveData.h"
#include "data/PicDataManager.h"
#include "engine/director/Director.h"
#include "engine/platform/Background.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Language.h"
#include "engine/platform/SettingsStore.h"
#include "engine/platform/TimeSource.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Label.h"
#include "framework/layout/KZLayerJsonEx.h"
#include "framework/nodes/KZLayer.h"
#include "framework/nodes/KZSprite.h"
#include "framework/scroll/KZScrollLayer.h"
#include "framework/touch/FrameworkTestSupport.h"
#include "framework/touch/KZBase.h"
#include "model/PicturePaths.h"
#include "scenes/GameSession.h"
#include "scenes/GameUtils.h"
#include "scenes/P001.h"
#include "scenes/dialogs/PicDetialDialog.h"
#include "support/TestSupport.h"

using scenes::P001;

namespace {

std::string userString(engine::Node* node) {
    return framework::KZBase::convertToKZBase(node)->getUserString();
}

/// The visible tiles of a category row or a grid, in order.
std::vector<engine::Node*> tilesOf(framework::KZScrollLayer* list) {
    std::vector<engine::Node*> tiles;
    for (const auto& item : list->getItems()) {
        for (engine::Node* child : item->getContentNode()->getChildren()) {
            if (child->isVisible() && framework::KZBase::convertToKZBase(child) != nullptr &&
                !userString(child).empty()) {
                tiles.push_back(child);
            }
        }
    }
    return tiles;
}

engine::Vec2 centreOf(engine::Node* node) {
    const engine::Size size = node->getContentSize();
    return node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
}

/// The main scene on the shipped catalogue at its start date, with a fresh player folder; taps go through the
/// real input path.
class P001Test : public frameworktest::TouchTest {
protected:
    void SetUp() override {
        TouchTest::SetUp();
        auto* files = engine::FileUtils::getInstance();
        files->setResourceRoot(testsupport::resourcesDir());
        files->setWritablePath(dir.file("writable/"));
        engine::FileUtils::createDirectory(dir.file("writable"));
        files->setSearchPaths({testsupport::resourcesDir()});
        ASSERT_TRUE(engine::SettingsStore::openInstanceAt(dir.file("settings.sqlite")));
        engine::Language::setDeviceLanguage(engine::LanguageType::English);
        resetSingletons();
        clock = std::make_shared<engine::FixedTimeSource>(0);
        engine::TimeSource::install(clock);
        clock->setNowSeconds(
            data::PicDataManager::intToTime(std::stoi(data::HotUpdateInfoTemplate::Tem("beginTime")->info)));
    }
    void TearDown() override {
        main = nullptr;
        TouchTest::TearDown();
        resetSingletons();
        engine::TimeSource::install(nullptr);
        engine::Language::clearDeviceLanguage();
        engine::SettingsStore::destroyInstance();
        engine::FileUtils::getInstance()->setSearchPaths({});
    }
    static void resetSingletons() {
        data::PicDataManager::destroyInstance();
        data::GameSaveData::destroyInstance();
        data::ConfigLanguageSetting::destroyInstance();
        data::releaseAllConfigStores();
        scenes::GameSession::destroyInstance();
    }
    /// Builds the main scene on stage and lets the tiles' images arrive.
    void open() {
        create();
        waitForTextures(600);
    }
    void create() {
        main = P001::create();
        ASSERT_NE(main, nullptr);
        main->openPictureHook = [this](const std::string& name) { opened.push_back(name); };
        main->addPhotoHook = [this] { ++photoAsks; };
        scene->addChild(main);
    }
    void waitForTextures(int mostFrames) {
        for (int i = 0; i < mostFrames && engine::TextureCache::getInstance()->pendingAsyncLoads() > 0; ++i) {
            frames();
        }
        frames(2);
    }
    framework::KZScrollLayer* rowList(const std::string& name) {
        for (const auto& row : main->getCategoryList()->getItems()) {
            if (row->getContentNode()->getName() == name) {
                return row->getContentNode()->getChildByName<framework::KZScrollLayer>("picScrollLayer");
            }
        }
        return nullptr;
    }
    static std::string shippedPicture(const std::string& name) {
        return testsupport::readFile(testsupport::resourcesDir() + "game/pictureData/" + name + ".qm1");
    }
    /// The player's own copy of the picture file, listed as a work so that it is the one read; returns its path.
    static std::string writePlayersCopy(const std::string& name, const std::string& text) {
        engine::SettingsStore::getInstance()->setStringForKey("worksName", name);
        const std::string copy = model::PicturePaths::playerPath(name, model::PicturePaths::File::Picture);
        engine::FileUtils::createDirectory(copy.substr(0, copy.rfind('/')));
        testsupport::writeFile(copy, text);
        return copy;
    }
    void tapNode(engine::Node* node) {
        const engine::Vec2 at = centreOf(node);
        tap(at.x, at.y);
        frames(2);
    }

    testsupport::TempDir dir;
    std::shared_ptr<engine::FixedTimeSource> clock;
    P001* main = nullptr;
    std::vector<std::string> opened;
    int photoAsks = 0;
};

// The "New" row and one row per category, each with the category's released pictures as tiles that show the
// shipped images; a finished picture carries the done mark.
TEST_F(P001Test, ThePicturesTabHasEveryCategoryWithItsReleasedPictures) {
    data::GameSaveData::getInstance()->setWorkDoneForKey("Animals/pic_02", true);
    open();
    data::PicDataManager* catalogue = data::PicDataManager::getInstance();
    const std::vector<std::string> keys = catalogue->getPicKeys();
    ASSERT_EQ(keys.size(), 12u);
    ASSERT_EQ(main->getCategoryList()->getItemCount(), 13);
    EXPECT_EQ(main->getCategoryList()->getItems()[0]->getContentNode()->getName(), "New");
    EXPECT_EQ(main->getCategoryTitles()[1], "Animals");
    const auto items = catalogue->getPicItems();
    for (const std::string& key : keys) {
        framework::KZScrollLayer* list = rowList(key);
        ASSERT_NE(list, nullptr) << key;
        const data::CategoryPics& lists = items.at(key);
        size_t released = 0;
        for (const std::string& piece : lists.timePieces) {
            released += catalogue->checkPicCanShow(piece) ? 1 : 0;
        }
        const std::vector<engine::Node*> tiles = tilesOf(list);
        ASSERT_GE(released, 1u) << key;
        ASSERT_EQ(tiles.size(), released) << key;
        EXPECT_EQ(list->getItemCount(), static_cast<int>((released + 1) / 2)) << key;
        for (engine::Node* tile : tiles) {
            const std::string name = userString(tile);
            EXPECT_EQ(name.rfind(key + "/", 0), 0u) << name;
            auto* icon = tile->getChildByName<framework::KZSprite>("icon");
            EXPECT_EQ(icon->getSpriteFileName(), "game/picture/" + name + ".png");
            EXPECT_TRUE(icon->isVisible()) << name;
            EXPECT_EQ(tile->getChildByName("complete")->isVisible(), name == "Animals/pic_02") << name;
        }
    }
}

// A tap on a tile opens that picture, as does the start picture, and leaving it refreshes the tile; a tap where the
// foot bar covers a tile opens nothing. A column holds two tiles, so the second tile of a row is the first column's
// lower one, which the foot bar covers in the second row.
TEST_F(P001Test, ATapOnATileOpensItsPicture) {
    open();
    const float footTop = main->getSceneJson()->getSubNode("midScrollLayer")->convertToWorldSpace(engine::Vec2()).y;
    const std::vector<engine::Node*> tiles = tilesOf(rowList("Animals"));
    ASSERT_GE(tiles.size(), 3u);
    ASSERT_GT(centreOf(tiles[2]).y, footTop);
    tapNode(tiles[2]);
    EXPECT_EQ(opened, std::vector<std::string>{userString(tiles[2])});
    EXPECT_EQ(main->getCurrentPicture(), userString(tiles[2]));

    // Back from the picture, finished: its tile shows the done mark at once.
    data::GameSaveData::getInstance()->setWorkDoneForKey(userString(tiles[2]), true);
    main->onPictureClosed();
    EXPECT_TRUE(tiles[2]->getChildByName("complete")->isVisible());
    EXPECT_FALSE(tiles[0]->getChildByName("complete")->isVisible());
    EXPECT_EQ(main->getCurrentPicture(), "");

    ASSERT_LT(centreOf(tiles[1]).y, footTop);
    tapNode(tiles[1]);
    EXPECT_EQ(opened.size(), 1u);

    // The start picture goes the same way; a name the catalogue does not have opens nothing.
    EXPECT_TRUE(main->openPictureOnStart("Cute/pic_01"));
    EXPECT_FALSE(main->openPictureOnStart("Cute/../../pic_01"));
    EXPECT_FALSE(main->openPictureOnStart("Nowhere/pic_01"));
    EXPECT_EQ(opened, (std::vector<std::string>{userString(tiles[2]), "Cute/pic_01"}));
}

// A picture whose files were fine when the gallery read them but are damaged by the time of the tap (a player's
// copy cut short): the tap reads them itself, opens nothing and marks the picture's tiles; put right, it opens.
TEST_F(P001Test, ATapOnAPictureWhoseFilesBrokeSinceOpensNothingUntilTheyArePutRight) {
    open();
    while (main->isCheckingPictures()) {
        frames();
    }
    frames(2);
    EXPECT_TRUE(main->getUnavailablePictures().empty());
    const std::vector<engine::Node*> tiles = tilesOf(rowList("Animals"));
    ASSERT_GE(tiles.size(), 3u);
    const std::string name = userString(tiles[2]);
    const std::string shipped = shippedPicture(name);
    const std::string copy = writePlayersCopy(name, shipped.substr(0, shipped.size() / 2));
    ASSERT_EQ(scenes::GameUtils::getLb1FilePath(name), copy);

    tapNode(tiles[2]);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(main->getCurrentPicture(), "");
    EXPECT_EQ(main->getUnavailablePictures().count(name), 1u);
    EXPECT_TRUE(tiles[2]->getChildByName("unavailable") != nullptr);
    EXPECT_FALSE(tiles[2]->getChildByName("icon")->isVisible());
    EXPECT_TRUE(tiles[0]->getChildByName("unavailable") == nullptr);
    tapNode(tiles[0]);
    EXPECT_EQ(opened, std::vector<std::string>{userString(tiles[0])});
    main->onPictureClosed();

    // Put right again, the picture opens, and once it is left its tile shows the picture again.
    testsupport::writeFile(copy, shipped);
    tapNode(tiles[2]);
    EXPECT_EQ(opened, (std::vector<std::string>{userString(tiles[0]), name}));
    EXPECT_EQ(main->getUnavailablePictures().count(name), 0u);
    main->onPictureClosed();
    EXPECT_TRUE(tiles[2]->getChildByName("unavailable") == nullptr);
    EXPECT_TRUE(tiles[2]->getChildByName("icon")->isVisible());
}

// Without threads the gallery's check of the picture files runs in main-thread steps, one picture a step, and
// finds a damaged copy all the same.
TEST_F(P001Test, WithoutThreadsTheGallerysCheckRunsInStepsAndMarksADamagedPicture) {
    engine::Background::setThreadsAllowed(false);
    const std::string name = "Animals/pic_03";
    writePlayersCopy(name, shippedPicture(name).substr(0, shippedPicture(name).size() / 3));
    engine::Background::setBudgetMs(0);  // one step a frame, the check's and the texture loads' in turn
    create();
    int checkFrames = 0;
    for (; main->isCheckingPictures() && checkFrames < 2000; ++checkFrames) {
        frames();
    }
    waitForTextures(5000);
    engine::Background::setBudgetMs(engine::Background::kDefaultBudgetMs);
    engine::Background::setThreadsAllowed(true);
    EXPECT_FALSE(main->isCheckingPictures());
    EXPECT_GT(checkFrames, 10);  // many pictures, one a frame
    EXPECT_EQ(main->getUnavailablePictures(), std::set<std::string>{name});
    EXPECT_EQ(engine::Background::pendingTasks(), 0);
}

// Back from a picture that now has a thumbnail: its tile shows the thumbnail, and the shipped image, which no tile
// shows any more, leaves the texture cache instead of staying there for the rest of the session.
TEST_F(P001Test, AClosedPictureShowsItsThumbnailAndDropsTheShippedImage) {
    if (frameworktest::processRenderer() == nullptr) {
        GTEST_SKIP() << "no GL ES 2.0 context: no textures";
    }
    open();
    const std::vector<engine::Node*> tiles = tilesOf(rowList("Animals"));
    ASSERT_GE(tiles.size(), 2u);
    const std::string name = userString(tiles[0]);
    const std::string shipped = scenes::GameUtils::getPicFilePath(name);
    const std::string other = scenes::GameUtils::getPicFilePath(userString(tiles[1]));
    engine::TextureCache* cache = engine::TextureCache::getInstance();
    ASSERT_NE(cache->getTextureForKey(shipped), nullptr);
    engine::FileUtils::createDirectory(dir.file("writable/picture/Animals"));
    frameworktest::writeSolidPng(dir.file("writable/picture/" + name + ".png"), 40, 40,
                                 engine::Color4B(200, 30, 30, 255));
    engine::SettingsStore::getInstance()->setStringForKey("worksName", name);
    main->openPicture(name);
    main->onPictureClosed();
    EXPECT_EQ(tiles[0]->getChildByName<framework::KZSprite>("icon")->getTexture()->getPixelsWide(), 40);
    EXPECT_EQ(cache->getTextureForKey(shipped), nullptr);
    EXPECT_NE(cache->getTextureForKey(other), nullptr);
}

// The foot bar switches to the works tab, which lists the saved works most recent first with the player's
// thumbnail where there is one; the imports tab starts with the add-a-photo tile.
TEST_F(P001Test, TheFootBarShowsTheWorksAndImportsTabs) {
    engine::SettingsStore::getInstance()->setStringForKey("worksName", "Cute/pic_03:Animals/pic_01:Food/pic_02");
    const std::string thumbnail = dir.file("writable/picture/Animals/pic_01.png");
    engine::FileUtils::createDirectory(dir.file("writable/picture/Animals"));
    frameworktest::writeSolidPng(thumbnail, 40, 40, engine::Color4B(200, 30, 30, 255));
    open();
    framework::KZLayerJsonEx* layout = main->getSceneJson();
    tapNode(layout->getSubSprite("button_mine"));
    EXPECT_EQ(main->getCurrentTab(), P001::kTabWorks);
    EXPECT_TRUE(layout->getSubNode("mainDetailLayer")->isVisible());
    EXPECT_FALSE(layout->getSubNode("midScrollLayer")->isVisible());
    EXPECT_EQ(layout->getSubSprite("button_mine")->getSpriteFileName(), "game/UI/button/function_mine_01.png");
    EXPECT_EQ(layout->getSubSprite("button_pic")->getSpriteFileName(), "game/UI/button/function_pic_00.png");

    framework::KZScrollLayer* grid = main->getWorksContent()->getChildByName<framework::KZScrollLayer>("scrollLayer");
    ASSERT_NE(grid, nullptr);
    const std::vector<engine::Node*> tiles = tilesOf(grid);
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(userString(tiles[0]), "Cute/pic_03");
    EXPECT_EQ(userString(tiles[1]), "Animals/pic_01");
    EXPECT_EQ(userString(tiles[2]), "Food/pic_02");
    EXPECT_EQ(grid->getItemCount(), 2);  // two columns on a phone
    const std::string shown = tiles[1]->getChildByName<framework::KZSprite>("icon")->getSpriteFileName();
    EXPECT_EQ(shown, scenes::GameUtils::getPicFilePath("Animals/pic_01"));
    EXPECT_EQ(shown.rfind(dir.file("writable/"), 0), 0u) << shown;
    EXPECT_EQ(tiles[0]->getChildByName<framework::KZSprite>("icon")->getSpriteFileName(),
              "game/picture/Cute/pic_03.png");
    EXPECT_NEAR(tiles[0]->getScale(), (768.0f - 90.0f) / 2 / 250, 1e-4);
    EXPECT_NEAR(tiles[1]->getPositionX(), 568.5f, 0.01f);
    // The first row starts inside the tab's content, under its title.
    const engine::Size content = main->getWorksContent()->getContentSize();
    const float contentTop = main->getWorksContent()->convertToWorldSpace(engine::Vec2(0, content.height)).y;
    const float tileTop = tiles[0]->convertToWorldSpace(engine::Vec2(0, 250)).y;
    EXPECT_LE(tileTop, contentTop);
    EXPECT_GT(tileTop, contentTop - 60.0f);

    // A works tile goes to the detail dialog; deleting the picture there takes it off the grid.
    std::vector<std::string> detailed;
    main->pictureDetailHook = [&](engine::Node* tile) { detailed.push_back(userString(tile)); };
    tapNode(tiles[0]);
    EXPECT_EQ(detailed, std::vector<std::string>{"Cute/pic_03"});
    EXPECT_TRUE(opened.empty());
    main->deleteOnePic("Cute/pic_03");
    grid = main->getWorksContent()->getChildByName<framework::KZScrollLayer>("scrollLayer");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(tilesOf(grid).size(), 2u);
    EXPECT_EQ(userString(tilesOf(grid)[0]), "Animals/pic_01");

    // The current tab's button again rebuilds nothing.
    tapNode(layout->getSubSprite("button_mine"));
    EXPECT_EQ(main->getWorksContent()->getChildByName("scrollLayer"), grid);

    tapNode(layout->getSubSprite("button_photo"));
    EXPECT_EQ(main->getCurrentTab(), P001::kTabImports);
    auto* imports = main->getImportsContent()->getChildByName<framework::KZScrollLayer>("scrollLayer");
    ASSERT_NE(imports, nullptr);
    ASSERT_EQ(imports->getItemCount(), 1);
    engine::Node* add = imports->getItems()[0]->getContentNode()->getChildren().at(0);
    tapNode(add);
    EXPECT_EQ(photoAsks, 1);
    EXPECT_TRUE(opened.empty());
}

// The banner strip holds each banner kind three times, a step apart around x 0; a banner dragged past either end
// wraps to the other; the count-down banners show the release count-down once the timer ticks.
TEST_F(P001Test, TheBannerStripWrapsAndShowsTheCountDown) {
    open();
    const auto banners = data::PicDataManager::getInstance()->getAdsBanners();
    const int n = static_cast<int>(banners.first.size());
    ASSERT_GE(n, 1);
    const auto& strip = main->getBannerStrip()->getChildren();
    ASSERT_EQ(static_cast<int>(strip.size()), 3 * n);
    // The banners keep their template's drawing order, so their x values are compared as a set.
    std::vector<float> xs;
    for (engine::Node* banner : strip) {
        xs.push_back(banner->getPositionX());
    }
    std::sort(xs.begin(), xs.end());
    for (int i = 0; i < 3 * n; ++i) {
        EXPECT_FLOAT_EQ(xs[static_cast<size_t>(i)], static_cast<float>(i - n) * P001::kBannerStep);
    }
    const float span = 3.0f * static_cast<float>(n) * P001::kBannerStep;
    auto at = [&](float x) {
        for (engine::Node* banner : strip) {
            if (banner->getPositionX() == x) {
                return banner;
            }
        }
        return static_cast<engine::Node*>(nullptr);
    };
    engine::Node* first = at(static_cast<float>(-n) * P001::kBannerStep);
    engine::Node* last = at(static_cast<float>(2 * n - 1) * P001::kBannerStep);
    ASSERT_TRUE(first != nullptr && last != nullptr);
    first->setPositionX(first->getPositionX() - 10.0f);
    main->fixShowAdsBanner(first);
    EXPECT_FLOAT_EQ(first->getPositionX(), static_cast<float>(-n) * P001::kBannerStep - 10.0f + span);
    last->setPositionX(last->getPositionX() + 10.0f);
    main->fixShowAdsBanner(last);
    EXPECT_FLOAT_EQ(last->getPositionX(), static_cast<float>(2 * n - 1) * P001::kBannerStep + 10.0f - span);

    int countDowns = 0;
    for (const std::string& kind : banners.first) {
        countDowns += kind == "3" ? 3 : 0;
    }
    ASSERT_EQ(static_cast<int>(main->getCountDownLabels().size()), countDowns);
    const std::string text = data::PicDataManager::getInstance()->getReleasePicCountDown();
    main->updateTimeLabel(1.0f);
    for (engine::Label* label : main->getCountDownLabels()) {
        EXPECT_EQ(label->getString(), text);
    }
}

// Works and imports grids: four columns on a tablet's shape (0.74 up to, not including, 0.76), two elsewhere.
TEST(P001Grid, ColumnsSpacingAndScaleFollowTheVisibleShape) {
    struct Case {
        float w, h;
        int columns;
        float spacing, scale;
    };
    for (const Case c : {Case{768, 1663, 2, 30, 1.356f}, Case{768, 1024, 4, 20, 0.668f},
                         Case{740, 1000, 4, 20, (740 - 100) / 4.0f / 250}, Case{760, 1000, 2, 30, 1.34f}}) {
        const P001::GridGeometry grid = P001::gridGeometry(engine::Size(c.w, c.h));
        EXPECT_EQ(grid.columns, c.columns) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(grid.spacing, c.spacing) << c.w << "x" << c.h;
        EXPECT_NEAR(grid.scale, c.scale, 1e-4) << c.w << "x" << c.h;
    }
}

}  // namespace

// With the main scene's own hook, a works tile opens the picture's detail dialog over the gallery.
TEST_F(P001Test, AWorksTileOpensTheDetailDialog) {
    engine::SettingsStore::getInstance()->setStringForKey("worksName", "Cute/pic_03");
    open();
    tapNode(main->getSceneJson()->getSubSprite("button_mine"));
    framework::KZScrollLayer* grid = main->getWorksContent()->getChildByName<framework::KZScrollLayer>("scrollLayer");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(tilesOf(grid).size(), 1u);
    tapNode(tilesOf(grid)[0]);
    scenes::PicDetialDialog* dialog = nullptr;
    for (engine::Node* child : main->getChildren()) {
        if (auto* d = dynamic_cast<scenes::PicDetialDialog*>(child)) {
            dialog = d;
        }
    }
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(opened.empty()) << "the dialog, not the picture";
}
