// A photo dropped on the window, as the bridge hands it to the main scene, on each screen the player may be on: the
// gallery, the colouring screen, a dialog, the import itself (on its pages and while it converts), and files that
// are no usable photo.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "board/PixelDisplay.h"
#include "data/ConfigLanguageSetting.h"
#include "data/ConfigTemplates.h"
#include "data/GameSaveData.h"
#include "data/MessageText.h"
#include "data/PicDataManager.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/Language.h"
#include "engine/platform/SettingsStore.h"
#include "engine/platform/TimeSource.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "framework/layout/KZLayerJsonEx.h"
#include "framework/nodes/KZLayer.h"
#include "framework/nodes/KZSprite.h"
#include "framework/scroll/KZScrollLayer.h"
#include "framework/touch/FrameworkTestSupport.h"
#include "framework/touch/KZBase.h"
#include "framework/utils/KZUtils.h"
#include "host/ScriptedHost.h"
#include "import/ImportJob.h"
#include "import/ImportLayer.h"
#include "kit/dialogs/QMModalDialog.h"
#include "model/PixelMap.h"
#include "scenes/GameSession.h"
#include "scenes/P001.h"
#include "scenes/dialogs/PicDetialDialog.h"
#include "support/TestSupport.h"

namespace {

using framework::KZUtils;
using import::ImportLayer;
using scenes::P001;
using testsupport::writePhoto;

constexpr int kMessageBox = 7;  // the bridge's one-button message box
const engine::Vec2 kNext{588, 300};

/// The main scene with its own colouring screen and import, a scripted host, a fresh player folder and the shipped
/// catalogue at its start date.
class P001DropTest : public frameworktest::DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        engine::Director::getInstance()->setRenderer(&renderer());
        auto* files = engine::FileUtils::getInstance();
        files->setResourceRoot(testsupport::resourcesDir());
        files->setSearchPaths({testsupport::resourcesDir()});
        files->setWritablePath(dir.file("writable/"));
        engine::FileUtils::createDirectory(dir.file("writable"));
        ASSERT_TRUE(engine::SettingsStore::openInstanceAt(dir.file("settings.sqlite")));
        engine::Language::setDeviceLanguage(engine::LanguageType::English);
        resetSingletons();
        KZUtils::resetBridge();
        KZUtils::setHost(&host);
        clock = std::make_shared<engine::FixedTimeSource>(0);
        engine::TimeSource::install(clock);
        clock->setNowSeconds(
            data::PicDataManager::intToTime(std::stoi(data::HotUpdateInfoTemplate::Tem("beginTime")->info)));
        main = P001::create();
        ASSERT_NE(main, nullptr);
        scene->addChild(main);
        for (int i = 0; i < 600 && engine::TextureCache::getInstance()->pendingAsyncLoads() > 0; ++i) {
            frames();
        }
        frames(2);
        writePhoto(photo, 1000, 800);
        writePhoto(otherPhoto, 800, 900);
    }
    void TearDown() override {
        if (!IsSkipped()) {
            main = nullptr;
            DrawTest::TearDown();
            import::ImportJob::joinWorkers();
            engine::Director::getInstance()->setRenderer(nullptr);
            KZUtils::setHost(nullptr);
            KZUtils::resetBridge();
            resetSingletons();
            engine::TimeSource::install(nullptr);
            engine::Language::clearDeviceLanguage();
            engine::SettingsStore::destroyInstance();
            engine::FileUtils::getInstance()->setSearchPaths({});
            return;
        }
        DrawTest::TearDown();
    }
    static void resetSingletons() {
        data::PicDataManager::destroyInstance();
        data::GameSaveData::destroyInstance();
        data::ConfigLanguageSetting::destroyInstance();
        data::releaseAllConfigStores();
        scenes::GameSession::destroyInstance();
    }

    /// The file dropped as the host hands it on, and the frames until the scene has it.
    // The photo decodes off the frame (on a worker here), and the import opens with the answer.
    void drop(const std::string& file) {
        KZUtils::fileDropped(file);
        frames(2);
        for (int i = 0; i < 2000 && main->isLoadingPhoto(); ++i) {
            ::usleep(500);
            frames(1);
        }
        frames(1);
    }
    void tapNode(engine::Node* node) {
        const engine::Size size = node->getContentSize();
        const engine::Vec2 at = node->convertToWorldSpace({size.width / 2, size.height / 2});
        tap(at.x, at.y);
        frames(2);
    }
    int overlaysOnStage() const {
        int n = 0;
        for (engine::Node* child : main->getChildren()) {
            n += dynamic_cast<ImportLayer*>(child) != nullptr ? 1 : 0;
        }
        return n;
    }
    /// Crop next, difficulty next: the conversion starts.
    void startConversion(ImportLayer* overlay) {
        tap(kNext.x, kNext.y);
        wait(0.7f);
        ASSERT_EQ(overlay->getStage(), ImportLayer::Stage::Difficulty);
        tap(kNext.x, kNext.y);
        ASSERT_EQ(overlay->getStage(), ImportLayer::Stage::Converting);
    }
    void waitForConversion(ImportLayer* overlay) {
        for (int i = 0; i < 3000 && overlay->getStage() == ImportLayer::Stage::Converting; ++i) {
            frames(1);
            ::usleep(1000);
        }
    }
    int importFiles(int number) const {
        int n = 0;
        for (int i = 0; i < 4; ++i) {
            n += engine::FileUtils::getInstance()->isFileExist(
                     import::ImportJob::filePath(dir.file("writable/"), number, i >= 2, i % 2))
                     ? 1
                     : 0;
        }
        return n;
    }
    std::string list(const char* key) const { return engine::SettingsStore::getInstance()->getStringForKey(key, ""); }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& call : host.callsWithCode(kMessageBox)) {
            out.push_back(call.text);
        }
        return out;
    }

    testsupport::TempDir dir;
    std::string photo = dir.file("holiday photo.png");
    std::string otherPhoto = dir.file("other.jpg");
    host::ScriptedHost host;
    std::shared_ptr<engine::FixedTimeSource> clock;
    P001* main = nullptr;
};

// On the gallery the overlay opens over the tab the player is on; a photo dropped during the conversion is not
// taken; the new picture is listed first with its four files and opens in the colouring screen.
TEST_F(P001DropTest, OnTheGalleryTheDropOpensTheImportAndItsPictureOpens) {
    tapNode(main->getSceneJson()->getSubSprite("button_mine"));
    ASSERT_EQ(main->getCurrentTab(), P001::kTabWorks);
    drop(photo);
    ImportLayer* overlay = main->getImportOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->getPhotoPath(), photo);
    EXPECT_EQ(overlay->getStage(), ImportLayer::Stage::Crop);
    EXPECT_EQ(main->getCurrentTab(), P001::kTabWorks);

    startConversion(overlay);
    drop(otherPhoto);
    EXPECT_EQ(main->getImportOverlay(), overlay);
    EXPECT_EQ(overlaysOnStage(), 1);
    waitForConversion(overlay);
    ASSERT_EQ(overlay->getStage(), ImportLayer::Stage::Finished) << overlay->getMessageKey();
    wait(1.0f);
    EXPECT_EQ(list("importsName"), "Import/pic_1");
    EXPECT_EQ(importFiles(1), 4);
    EXPECT_EQ(importFiles(2), 0);
    ASSERT_TRUE(main->getGameScene()->isPictureOpen());
    EXPECT_EQ(main->getGameScene()->getCurrentPicture(), "Import/pic_1");
    EXPECT_EQ(overlaysOnStage(), 0);
    EXPECT_TRUE(messages().empty());
}

// On the colouring screen the picture is left the way its back button leaves it, its colouring saved with its
// thumbnail, before the overlay opens over the gallery.
TEST_F(P001DropTest, OnTheColouringScreenThePictureIsSavedThenTheImportOpens) {
    const std::string name = "Animals/pic_01";
    engine::SettingsStore::getInstance()->setBoolForKey("popedTutorialDialog", true);
    main->openPicture(name);
    wait(0.3f);
    scenes::GameScene* game = main->getGameScene();
    ASSERT_TRUE(game->isPictureOpen());
    // The brush at a zoom just past the fit colours the region it touches.
    game->getGameLayer()->setScale(game->getMinScale() * 1.02f);
    frames(2);
    auto worldOf = [](engine::Node* node, engine::Vec2 local) { return node->getParent()->convertToWorldSpace(local); };
    engine::Node* brush = main->getSceneJson()->getSubNode("penPaint");
    const engine::Vec2 brushAt = worldOf(brush, brush->getPosition());
    tap(brushAt.x, brushAt.y);
    const engine::Vec2 cellAt = game->getBoard()->getCellWorldCenter(10, 10);
    tap(cellAt.x, cellAt.y);
    wait(1.0f);
    const int coloured = game->getBoard()->getMap()->getColoredPixelCount();
    ASSERT_GT(coloured, 0);

    drop(photo);
    EXPECT_FALSE(game->isPictureOpen());
    ASSERT_NE(main->getImportOverlay(), nullptr);
    wait(0.5f);
    const auto saved = model::PixelMap::deserializeFromFile(dir.file("writable/pictureData/" + name + ".qm2"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->getColoredPixelCount(), coloured);
    EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist(dir.file("writable/picture/" + name + ".png")));
    EXPECT_EQ(list("worksName"), name);
    EXPECT_TRUE(main->getGameScene()->getGalleryLayer()->isVisible());

    // From the share screen of a picture both screens go, and the gallery takes touches again.
    tap(180, 300);  // the import's cancel
    wait(1.0f);
    ASSERT_EQ(main->getImportOverlay(), nullptr);
    main->openPicture(name);
    wait(0.5f);
    tapNode(main->getSceneJson()->getSubNode("gameSceneShareBtn"));
    wait(0.5f);
    ASSERT_TRUE(game->isPictureOpen());
    ASSERT_FALSE(game->getInGame());
    engine::Node* shareScreen = main->getSceneJson()->getSubNode("shareScene");
    ASSERT_TRUE(shareScreen->isVisible());
    drop(photo);
    wait(0.5f);
    EXPECT_FALSE(game->isPictureOpen());
    EXPECT_FALSE(shareScreen->isVisible());
    tap(180, 300);
    wait(1.0f);
    ASSERT_EQ(main->getImportOverlay(), nullptr);
    tapNode(main->getSceneJson()->getSubSprite("button_mine"));
    EXPECT_EQ(main->getCurrentTab(), P001::kTabWorks);

    // The tutorial over a first picture goes with the picture, and takes its lock on touches along.
    engine::SettingsStore::getInstance()->setBoolForKey("popedTutorialDialog", false);
    main->openPicture("Cute/pic_01");
    wait(1.5f);
    kit::QMModalDialog* tutorial = nullptr;
    for (engine::Node* child : main->getChildren()) {
        auto* dialog = dynamic_cast<kit::QMModalDialog*>(child);
        tutorial = dialog != nullptr && dialog->isShowing() ? dialog : tutorial;
    }
    ASSERT_NE(tutorial, nullptr);
    ASSERT_TRUE(data::GameSaveData::getInstance()->getCannotTouchEveryThing());
    drop(photo);
    wait(1.0f);
    EXPECT_FALSE(tutorial->isShowing());
    EXPECT_FALSE(game->isPictureOpen());
    EXPECT_FALSE(data::GameSaveData::getInstance()->getCannotTouchEveryThing());
    ASSERT_NE(main->getImportOverlay(), nullptr);
}

// A dialog closes for the import; a second photo on the import's pages starts it again with that photo; files that
// are no usable photo show the picker's message and change nothing, with or without the overlay open.
TEST_F(P001DropTest, DialogsCloseASecondPhotoReplacesTheFirstAndBadFilesOnlySaySo) {
    const std::string garbage = dir.file("notes.png");
    testsupport::writeFile(garbage, "not a picture at all");
    const std::string truncated = dir.file("cut.png");
    testsupport::writeFile(truncated, testsupport::readFile(photo).substr(0, 200));
    const std::string tiny = dir.file("tiny.png");
    writePhoto(tiny, 40, 30);
    const struct {
        std::string file;
        const char* key;
    } bad[] = {
        {garbage, "import:t_unsupported"},
        {truncated, "import:t_unreadable"},
        {tiny, "import:t_toosmall"},
        {dir.file("gone.jpg"), "import:t_missing"},
    };
    drop(garbage);
    EXPECT_EQ(messages(), std::vector<std::string>{data::messageText("import:t_unsupported")});
    EXPECT_EQ(main->getImportOverlay(), nullptr);

    engine::SettingsStore::getInstance()->setStringForKey("worksName", "Cute/pic_03");
    tapNode(main->getSceneJson()->getSubSprite("button_mine"));
    engine::Node* tile = nullptr;
    for (const auto& item :
         main->getWorksContent()->getChildByName<framework::KZScrollLayer>("scrollLayer")->getItems()) {
        for (engine::Node* child : item->getContentNode()->getChildren()) {
            const framework::KZBase* base = framework::KZBase::convertToKZBase(child);
            tile = base != nullptr && base->getUserString() == "Cute/pic_03" ? child : tile;
        }
    }
    ASSERT_NE(tile, nullptr);
    tapNode(tile);
    scenes::PicDetialDialog* dialog = nullptr;
    for (engine::Node* child : main->getChildren()) {
        dialog = dialog != nullptr ? dialog : dynamic_cast<scenes::PicDetialDialog*>(child);
    }
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isShowing());

    drop(photo);
    tap(kNext.x, kNext.y);  // the closing dialog, still fading, does not take it
    wait(1.0f);
    EXPECT_FALSE(dialog->isShowing());
    ASSERT_NE(main->getImportOverlay(), nullptr);
    EXPECT_EQ(main->getImportOverlay()->getPhotoPath(), photo);
    EXPECT_EQ(main->getImportOverlay()->getStage(), ImportLayer::Stage::Difficulty);

    drop(otherPhoto);
    ImportLayer* overlay = main->getImportOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->getPhotoPath(), otherPhoto);
    EXPECT_EQ(overlay->getStage(), ImportLayer::Stage::Crop);
    EXPECT_EQ(overlaysOnStage(), 1);
    EXPECT_FLOAT_EQ(overlay->getLayout()->getSubSprite("clipPicSp")->getScale(), 768.0f / 800);

    for (const auto& c : bad) {
        SCOPED_TRACE(c.file);
        host.clearCalls();
        drop(c.file);
        EXPECT_EQ(messages(), std::vector<std::string>{data::messageText(c.key)});
        EXPECT_EQ(main->getImportOverlay(), overlay);
        EXPECT_EQ(overlay->getStage(), ImportLayer::Stage::Crop);
        EXPECT_EQ(overlaysOnStage(), 1);
    }
    EXPECT_EQ(list("importsName"), "");
}

}  // namespace
