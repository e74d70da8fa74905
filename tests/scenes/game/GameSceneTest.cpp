// The colouring and share screens over the shipped main layout, driven by real touches: opening a shipped picture,
// colouring it to the end with the brush, pan and zoom limits, leaving with the thumbnail, the background save and
// sharing the board's image through the host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "board/PixelDisplay.h"
#include "data/GameSaveData.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/SettingsStore.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "framework/layout/KZLayerJsonEx.h"
#include "framework/nodes/KZLayer.h"
#include "framework/nodes/KZSprite.h"
#include "framework/scroll/KZScrollLayer.h"
#include "framework/touch/FrameworkTestSupport.h"
#include "framework/utils/KZUtils.h"
#include "host/ScriptedHost.h"
#include "model/PixelMap.h"
#include "scenes/game/BoardPanZoom.h"
#include "scenes/game/GameScene.h"
#include "scenes/game/ShareScene.h"
#include "support/TestSupport.h"

namespace {

using engine::Vec2;
using framework::KZUtils;
using scenes::GameScene;
using scenes::ShareScene;
using Code = engine::EventTouch::EventCode;

// Path without folder or extension: the thumbnail is expected at picture/<name>.png and the
// colouring state at pictureData/<name>.qm2. The scale checks rely on this picture being 32 cells
// wide.
constexpr const char* kPicture = "Animals/pic_01";

// Builds both screens on one shared layout, as they hand over to each other through it. The
// callbacks given to the game screen write into the vectors below, so a test can check which were
// called, with what and in which order.
class GameSceneTest : public frameworktest::DrawTest {
protected:
    void SetUp() override {
        frameworktest::DrawTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        engine::Director::getInstance()->setRenderer(&renderer());
        auto* files = engine::FileUtils::getInstance();
        // Saves, thumbnails and settings go into this test's own temporary folder, so each test
        // starts without any progress.
        files->setWritablePath(dir_.file("writable/"));
        engine::FileUtils::createDirectory(dir_.file("writable"));
        engine::FileUtils::createDirectory(dir_.file("tmp"));
        ASSERT_TRUE(engine::SettingsStore::openInstanceAt(dir_.file("settings.sqlite")));
        // Save data and the bridge are process-wide, so what an earlier test left in them is
        // dropped before the screens are created.
        data::GameSaveData::destroy();
        KZUtils::resetBridge();
        KZUtils::setHost(&host_);

        layout_ = framework::KZLayerJsonEx::create("game/json/p001_mainScene.json");
        ASSERT_NE(layout_, nullptr);
        // With the anchor point respected and set to the middle, the position (384, 831.5) is the
        // layout's centre.
        layout_->setIgnoreAnchorPointForPosition(false);
        layout_->setAnchorPoint(Vec2(0.5f, 0.5f));
        layout_->setPosition(Vec2(768 / 2.0f, 1663 / 2.0f));
        scene->addChild(layout_);

        GameScene::Setup setup;
        setup.layout = layout_;
        setup.visibleRect = engine::Director::getInstance()->getVisibleRect();
        setup.showAds = [this](bool on) { ads_.push_back(on); };
        setup.refreshTab = [this](int tab, const std::string& name) { refreshed_.push_back({tab, name}); };
        // share_ is still null here. The lambda reads it when the button is tapped, which allows
        // the game screen to be created first; the share screen needs a pointer to it.
        setup.share = [this] { share_->onGameSceneShareBtnClicked(); };
        setup.completed = [this](const std::string& name) { completed_.push_back(name); };
        setup.registerNotification = [this] { ++notifications_; };
        game_ = GameScene::create(setup);
        ASSERT_NE(game_, nullptr);

        ShareScene::Setup shareSetup;
        shareSetup.layout = layout_;
        shareSetup.gameScene = game_.get();
        shareSetup.visibleRect = setup.visibleRect;
        // Returns the key inside a fixed text, so a test can tell from the shared message which
        // key was asked for: share:18 gives "text of share:18".
        shareSetup.messageText = [](const std::string& key) { return "text of " + key; };
        share_ = ShareScene::create(shareSetup);
        ASSERT_NE(share_, nullptr);
        // The game screen gets its time from the scene's schedule; fading buttons and play time
        // depend on frames being run.
        scene->schedule([this](float dt) { game_->update(dt); }, "game");
    }
    // GoogleTest calls this after a skipped SetUp too, when both screens are still null. The share
    // screen goes first because it was given a plain pointer to the game screen, and the host is
    // unset before host_ is destroyed.
    void TearDown() override {
        share_.reset();
        game_.reset();
        frameworktest::DrawTest::TearDown();
        engine::Director::getInstance()->setRenderer(nullptr);
        KZUtils::setHost(nullptr);
        KZUtils::resetBridge();
        data::GameSaveData::destroy();
        engine::SettingsStore::destroyInstance();
    }

    // The wait covers the slide-in. A failed assertion leaves only this helper, not the test that
    // called it.
    void open(const std::string& name, int tab = 1) {
        game_->playOnePic(name, tab);
        ASSERT_NE(game_->getBoard(), nullptr);
        wait(0.3f);
    }
    board::PixelDisplay* board() const { return game_->getBoard(); }
    const model::PixelMap& map() const { return *board()->getMap(); }
    // The result holds for the zoom and position at the time of the call, so ask again after
    // either has changed.
    Vec2 cellWorld(int x, int y) const { return board()->getCellWorldCenter(x, y); }
    Vec2 buttonWorld(const char* name) const {
        engine::Node* n = layout_->getSubNode(name);
        // A node's position is given in its parent's space, so the parent does the conversion.
        return n->getParent()->convertToWorldSpace(n->getPosition());
    }
    void tapAt(Vec2 p) { tap(p.x, p.y); }
    // Slightly above the fit scale, where a tap colours instead of zooming in, with the whole board on screen.
    void zoomJustIn() {
        // For the 32-cell picture this is about 0.163 * 1.02 = 0.166: the board is some 681 units
        // wide in a 768-unit window and a cell about 21, large enough to hit.
        game_->getGameLayer()->setScale(game_->getMinScale() * 1.02f);
        frames(2);
    }
    // One brush tap in every region that is not coloured yet, each fill played out. Finishing a number selects
    // the next pen, which puts the brush down: it is picked up again from the button.
    void colourAllWithBrush() {
        // A fill can colour many cells at once. Their later entries then hold the right number and
        // are skipped, which leaves one tap per region.
        for (const auto& [pos, info] : map().getPixelStatusMap()) {
            if (map().getTintelStatus(pos) == info.number) {
                continue;
            }
            if (!board()->getState().isBrushOn()) {
                // Tag and state must agree: tag 0 goes with the brush being down, tag 1 with it
                // being in use.
                EXPECT_EQ(game_->getBrushButton()->getTag(), 0);
                tapAt(buttonWorld("penPaint"));
                ASSERT_TRUE(board()->getState().isBrushOn());
            }
            tapAt(cellWorld(pos.x, pos.y));
            // The cap of 600 frames lets a fill that never ends show up as a failed check instead
            // of a hanging test.
            for (int i = 0; i < 600 && board()->getIsFilling(); ++i) {
                frames(1);
            }
        }
        wait(0.5f);
    }
    // Lists the cells still missing their number, for the failure message: position, wanted
    // number, status and where the tap would have landed. An entry begins like " (3,5 n2 s0 at ".
    // An empty result means that the picture is finished.
    std::string leftOver() const {
        std::string out;
        for (const auto& [pos, info] : map().getPixelStatusMap()) {
            if (map().getTintelStatus(pos) != info.number) {
                const Vec2 w = cellWorld(pos.x, pos.y);
                out += " (" + std::to_string(pos.x) + "," + std::to_string(pos.y) + " n" + std::to_string(info.number) +
                       " s" + std::to_string(info.status) + " at " + std::to_string(w.x) + "," + std::to_string(w.y) +
                       ")";
            }
        }
        return out;
    }
    static engine::Image decode(const std::string& path) {
        engine::Image image;
        // ASSERT cannot be used in a function that returns a value, so a file that fails to decode
        // is reported and the image returned as it is.
        EXPECT_TRUE(image.initWithImageFile(path)) << path;
        return image;
    }
    // Every cell's centre in the image shows the cell's colour (the image is the board alone, top row first).
    void expectShowsColouredCells(const engine::Image& image, bool onlyColoured) {
        const model::PixelMap& m = map();
        // Pixels per cell: a 256-pixel image of 32 cells gives 8. Cell (10, 10) is then read at x
        // = 84 and y = 255 - 84 = 171.
        const float cell = static_cast<float>(image.getWidth()) / static_cast<float>(m.getImageWidth());
        int checked = 0;
        for (const auto& [pos, info] : m.getPixelStatusMap()) {
            // In a half-finished picture the other cells do not show their final colour yet, so
            // they can't be compared.
            if (onlyColoured && m.getTintelStatus(pos) != info.number) {
                continue;
            }
            const int px = static_cast<int>((static_cast<float>(pos.x) + 0.5f) * cell);
            // Cell rows count from the bottom and image rows from the top, hence the flip.
            const int py = image.getHeight() - 1 - static_cast<int>((static_cast<float>(pos.y) + 0.5f) * cell);
            const engine::Color4B c = frameworktest::pixel(image, px, py);
            // The limit of 12 is for the three channel differences added up, not for each one.
            ASSERT_LE(std::abs(c.r - info.color.r) + std::abs(c.g - info.color.g) + std::abs(c.b - info.color.b), 12)
                << "cell " << pos.x << "," << pos.y;
            ++checked;
        }
        // Without this an image would pass when no cell had been compared at all.
        EXPECT_GT(checked, 0);
    }
    engine::SettingsStore* settings() const { return engine::SettingsStore::getInstance(); }

    // Declared first and therefore destroyed last, after the members that work with files in it.
    testsupport::TempDir dir_;
    host::ScriptedHost host_;
    // Not owned here: the layout is a child of the scene, and both screens use its nodes.
    framework::KZLayerJson* layout_ = nullptr;
    std::unique_ptr<GameScene> game_;
    std::unique_ptr<ShareScene> share_;
    std::vector<bool> ads_;
    // Tab and picture name of each refresh asked for, in call order.
    std::vector<std::pair<int, std::string>> refreshed_;
    std::vector<std::string> completed_;
    int notifications_ = 0;
};

// A 768-wide view leaves 668 units for the board and a 1024-high one 724. In the last case the
// width would allow 668 / 1280 = 0.52 but the height only 724 / 7680 = 0.094, so the height
// decides.
TEST(BoardPanZoomTest, FitScaleIsTheTighterOfWidthAndHeight) {
    struct Case {
        float visibleW, visibleH, boardW, boardH, scale;
        bool widthBound;
    } cases[] = {
        {768, 1502, 40 * 128, 60 * 128, 668.0f / 5120.0f, true},
        {768, 1663, 100 * 128, 100 * 128, 668.0f / 12800.0f, true},
        {768, 1024, 10 * 128, 60 * 128, 724.0f / 7680.0f, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so the check passes only if fitScale
        // really writes it.
        bool widthBound = !c.widthBound;
        const float s =
            scenes::BoardPanZoom::fitScale(engine::Rect(0, 0, c.visibleW, c.visibleH), c.boardW, c.boardH, &widthBound);
        EXPECT_NEAR(s, c.scale, 1e-5f) << c.boardW << "x" << c.boardH;
        EXPECT_EQ(widthBound, c.widthBound);
    }
}

// create() gives null when nodes are missing, so this catches a renamed or deleted node in either
// the phone or the pad layout. The named lookups tell which one and also pin its type: label,
// layer or sprite.
TEST_F(GameSceneTest, BothMainLayoutsCarryEveryNodeOfTheScreens) {
    for (const char* file : {"game/json/p001_mainScene.json", "game/json/p001_mainScenePad.json"}) {
        SCOPED_TRACE(file);
        framework::KZLayerJson* layout = framework::KZLayerJsonEx::create(file);
        ASSERT_NE(layout, nullptr);
        scene->addChild(layout);
        GameScene::Setup setup;
        setup.layout = layout;
        setup.visibleRect = engine::Director::getInstance()->getVisibleRect();
        // The callbacks stay empty because this test opens no picture and taps nothing.
        std::unique_ptr<GameScene> game = GameScene::create(setup);
        ASSERT_NE(game, nullptr);
        ShareScene::Setup shareSetup;
        shareSetup.layout = layout;
        shareSetup.gameScene = game.get();
        EXPECT_NE(ShareScene::create(shareSetup), nullptr);
        EXPECT_NE(layout->getSubLabel("num"), nullptr);
        EXPECT_NE(layout->getSubLayer("gameSceneShareBtn"), nullptr);
        EXPECT_NE(layout->getSubSprite("gameSceneBackBtn"), nullptr);
        EXPECT_NE(layout->getSubSprite("shareBackBtn"), nullptr);
        EXPECT_NE(layout->getSubSprite("shareShareBtn"), nullptr);
        EXPECT_NE(layout->getSubLayer("mainScene"), nullptr);
        // Taken off the scene so that the second layout is not stacked on the first.
        layout->removeFromParent();
    }
    // A layout without the screen's nodes gives no screen.
    GameScene::Setup bare;
    bare.layout = framework::KZLayerJsonEx::create("game/json/confirm.json");
    // Makes sure that the layout itself loads, so the null below comes from its missing nodes.
    ASSERT_NE(bare.layout, nullptr);
    EXPECT_EQ(GameScene::create(bare), nullptr);
}

// Follows a picture from opening, through choosing pens and the brush, to opening it again and a
// failed open. Pen and brush exclude each other: choosing one has to release the other, and the
// checks go through both directions.
TEST_F(GameSceneTest, OpeningBuildsBoardAndStripAndSlidesIn) {
    open(kPicture, 2);
    framework::KZLayer* screen = game_->getGameSceneLayer();
    EXPECT_TRUE(screen->isVisible());
    // Back at its saved position, the screen has finished sliding in. The layout must accept
    // touches again by then.
    EXPECT_EQ(screen->getPosition(), screen->getSavedPosition());
    EXPECT_FALSE(layout_->getSubNode("mainScene")->isVisible());
    EXPECT_TRUE(layout_->isEnabled());
    EXPECT_TRUE(game_->getInGame());
    EXPECT_EQ(ads_, std::vector<bool>{true});
    EXPECT_EQ(data::GameSaveData::getInstance()->getPlayColoringGameCount(), 1);

    // The whole picture fits: 32 cells of 128 units in 668 units across.
    EXPECT_NEAR(game_->getMinScale(), 668.0f / (32 * 128), 1e-5f);
    EXPECT_FLOAT_EQ(game_->getGameLayer()->getScale(), game_->getMinScale());

    auto* strip = dynamic_cast<framework::KZScrollLayer*>(game_->getPenSelectLayer()->getChildByName("scrollLayer"));
    ASSERT_NE(strip, nullptr);
    // One pen per palette number.
    EXPECT_EQ(static_cast<int>(strip->getItemCount()), board()->getState().getPaletteSize());
    ASSERT_NE(game_->getSelectedPen(), nullptr);
    EXPECT_TRUE(game_->getSelectedPen()->getChildByName("cell_shadow")->isVisible());

    // A tap on the second pen selects number 2 and puts the brush down; the brush then takes the selection away.
    engine::Node* firstPen = game_->getSelectedPen();
    // Strip items count from 0 and numbers from 1, so item 1 is the pen for number 2.
    engine::Node* second = strip->getItem(1)->getContentNode();
    const engine::Rect secondBox = strip->getItem(1)->getContentBase()->getContentRectInWorld();
    const Vec2 secondAt(secondBox.getMidX(), secondBox.getMidY());
    tapAt(secondAt);
    EXPECT_EQ(game_->getSelectedPen(), second);
    EXPECT_EQ(board()->getSelectedNumber(), 2);
    EXPECT_TRUE(second->getChildByName("cell_shadow")->isVisible());
    EXPECT_FALSE(firstPen->getChildByName("cell_shadow")->isVisible());
    tapAt(buttonWorld("penPaint"));
    EXPECT_EQ(game_->getBrushButton()->getTag(), 1);
    EXPECT_TRUE(board()->getState().isBrushOn());
    EXPECT_EQ(game_->getSelectedPen(), nullptr);
    EXPECT_FALSE(second->getChildByName("cell_shadow")->isVisible());
    // Tapping the same pen with the brush in use must put the brush down again, just as it does
    // when another pen was selected.
    tapAt(secondAt);
    EXPECT_EQ(game_->getBrushButton()->getTag(), 0);
    EXPECT_FALSE(board()->getState().isBrushOn());

    // Opening it again replaces the board, keeps one list entry and one strip.
    board::PixelDisplay* first = board();
    open(kPicture, 2);
    EXPECT_NE(board(), first);
    // Compared with the bare name, so a second entry for the same picture would make this fail.
    EXPECT_EQ(settings()->getStringForKey("worksStartName", ""), kPicture);
    int strips = 0;
    // Counted by hand, since a lookup by name would find one strip and not reveal a second.
    for (engine::Node* child : game_->getPenSelectLayer()->getChildren()) {
        strips += child->getName() == "scrollLayer" ? 1 : 0;
    }
    EXPECT_EQ(strips, 1);

    // A picture whose files are missing opens nothing.
    EXPECT_FALSE(game_->playOnePicByName("Animals/pic_99"));
    EXPECT_EQ(board(), nullptr);
}

// Colours a picture completely and checks each place where that is recorded, then leaves through
// the back button and opens the finished picture again. The counters must move exactly once, on
// the first completion.
TEST_F(GameSceneTest, ColouredToTheEndIsRecordedAndBackSavesTheThumbnail) {
    open(kPicture, 1);
    // A tap at the whole view zooms in and colours nothing.
    const Vec2 c0 = cellWorld(16, 16);
    tapAt(c0);
    wait(0.4f);
    // 0.6 is far above the fit scale of about 0.163, so the tap was taken as a zoom, which is why
    // nothing may be coloured.
    EXPECT_NEAR(game_->getGameLayer()->getScale(), 0.6f, 1e-4f);
    EXPECT_EQ(map().getColoredPixelCount(), 0);

    // The zoom has moved the board off its place; it is put back first so that the cells tapped
    // next are on screen.
    game_->getGameLayer()->setPosition(game_->getGameLayer()->getSavedPosition());
    zoomJustIn();
    wait(0.5f);
    colourAllWithBrush();
    ASSERT_TRUE(map().isAllTinteled()) << map().getColoredPixelCount() << " of " << map().getPixelCount()
                                       << " at scale " << game_->getGameLayer()->getScale() << leftOver();
    // Comparing the whole vector also proves that the callback came just once.
    EXPECT_EQ(completed_, std::vector<std::string>{kPicture});
    EXPECT_EQ(settings()->getStringForKey("worksDoneName", ""), kPicture);
    EXPECT_EQ(settings()->getIntegerForKey("worksDoneCount", 0), 1);
    EXPECT_TRUE(data::GameSaveData::getInstance()->getWorkFirstCompleteForKey(kPicture));
    EXPECT_TRUE(game_->getFirstCompletion());
    // The finished picture is shown whole.
    EXPECT_NEAR(game_->getGameLayer()->getScale(), game_->getMinScale(), 1e-4f);
    // Only a lower bound, as the time depends on how many frames the fills took.
    const float played = game_->getPlayTime();
    EXPECT_GT(played, 1.0f);

    tapAt(buttonWorld("gameSceneBackBtn"));
    // These results are due right after the tap, before the wait for the slide-out: the saving
    // must not depend on the animation.
    EXPECT_FALSE(game_->getInGame());
    EXPECT_EQ(notifications_, 1);
    EXPECT_FALSE(game_->getFirstCompletion());
    EXPECT_EQ(settings()->getStringForKey("worksName", ""), kPicture);
    // The play time is stored as text, and "0" would mean that none was recorded.
    EXPECT_NE(data::GameSaveData::getInstance()->getWorkPlayTime(kPicture), "0");
    ASSERT_EQ(refreshed_.size(), 1u);
    EXPECT_EQ(refreshed_[0], (std::pair<int, std::string>{1, kPicture}));
    EXPECT_EQ(ads_.back(), false);

    const engine::Image thumb = decode(dir_.file("writable/picture/Animals/pic_01.png"));
    EXPECT_EQ(thumb.getWidth(), 256);
    EXPECT_EQ(thumb.getHeight(), 256);
    // The picture is finished, so every cell is compared, not just the coloured ones.
    expectShowsColouredCells(thumb, false);

    wait(0.3f);
    framework::KZLayer* screen = game_->getGameSceneLayer();
    EXPECT_FALSE(screen->isVisible());
    // The hidden screen must be back at its saved position, ready for the next slide-in.
    EXPECT_EQ(screen->getPosition(), screen->getSavedPosition());
    EXPECT_TRUE(layout_->getSubNode("mainScene")->isVisible());
    EXPECT_TRUE(layout_->isEnabled());

    // Finished again from its saved state: no counter moves, the view still zooms out.
    open(kPicture, 1);
    EXPECT_TRUE(map().isAllTinteled());
    EXPECT_EQ(settings()->getIntegerForKey("worksDoneCount", 0), 1);
}

// Limits are applied when the fingers leave the screen, so each part first goes past a limit, then
// releases and waits for the layer to come back. The three parts cover position, largest scale and
// smallest scale.
TEST_F(GameSceneTest, PanAndZoomStayWithinBounds) {
    open(kPicture);
    framework::KZLayer* layer = game_->getGameLayer();
    const engine::Rect visible = game_->getVisibleRect();
    // Zoomed in and dragged far to the right and up: the board's edges come back to the screen's.
    layer->setScale(0.6f);
    frames(2);
    const Vec2 from(400, 800);
    drag(from, from + Vec2(2000, 2000), 0.3f);
    wait(0.5f);
    // One unit of tolerance at the left edge; at the bottom the board may end up to 231 units
    // above the view's lower side.
    EXPECT_LE(board()->getLeftBottomLayer()->getPositionWorld().x, visible.getMinX() + 1.0f);
    EXPECT_LE(board()->getLeftBottomLayer()->getPositionWorld().y, visible.getMinY() + 231.0f);

    // A pinch released above the largest scale comes back to it.
    auto& director = *engine::Director::getInstance();
    const Vec2 p(384, 900);
    // The fingers, ids 0 and 1, go down in separate frames, as they do on a real screen.
    director.queueTouchesInDesign(Code::BEGAN, {{0, p.x - 50, p.y}});
    frames(1);
    director.queueTouchesInDesign(Code::BEGAN, {{1, p.x + 50, p.y}});
    frames(1);
    for (int i = 1; i <= 10; ++i) {
        // Each step spreads the fingers by 30 units, from 100 to 400 apart in the end, which takes
        // the scale past 1 while they are down.
        director.queueTouchesInDesign(Code::MOVED, {{0, p.x - 50 - 15.0f * i, p.y}, {1, p.x + 50 + 15.0f * i, p.y}});
        frames(1);
    }
    EXPECT_GT(layer->getScale(), 1.0f);
    // The fingers also leave one after the other; the scale must settle although one is still down
    // after the first release.
    director.queueTouchesInDesign(Code::ENDED, {{1, p.x + 200, p.y}});
    frames(1);
    director.queueTouchesInDesign(Code::ENDED, {{0, p.x - 200, p.y}});
    frames(1);
    wait(0.5f);
    EXPECT_NEAR(layer->getScale(), 1.0f, 1e-4f);

    // Released below the fit scale: back to it and to the whole view's place.
    layer->setScale(game_->getMinScale() * 0.97f);
    layer->setPosition(layer->getSavedPosition() + Vec2(100, 50));
    game_->getGameLayer()->setIsClick(false);
    // The scale was set directly, so a short one-finger drag supplies the release that brings the
    // layer back.
    director.queueTouchesInDesign(Code::BEGAN, {{0, 300, 900}});
    frames(1);
    director.queueTouchesInDesign(Code::MOVED, {{0, 330, 900}});
    frames(1);
    director.queueTouchesInDesign(Code::ENDED, {{0, 330, 900}});
    wait(0.5f);
    EXPECT_NEAR(layer->getScale(), game_->getMinScale(), 1e-4f);
    const Vec2 at = layer->getPositionWorld();
    // The 40-unit tolerance is there because the layer's place in the window is compared with its
    // saved position.
    EXPECT_NEAR(at.x, layer->getSavedPosition().x, 40.0f);
}

// Opacity falls in a straight line from 255 at the fit scale to 0 at 0.25. Halfway, at (0.163 +
// 0.25) / 2 = 0.207, it is 127, and the buttons still take taps; at 0 they no longer do.
TEST_F(GameSceneTest, ButtonsFadeWithTheZoom) {
    open(kPicture);
    framework::KZLayer* layer = game_->getGameLayer();
    // getSubNode gives a plain node, and the enabled state belongs to KZBase.
    auto* back = framework::KZBase::convertToKZBase(layout_->getSubNode("gameSceneBackBtn"));
    auto* share = framework::KZBase::convertToKZBase(layout_->getSubNode("gameSceneShareBtn"));
    const float min = game_->getMinScale();
    struct Case {
        float scale;
        int opacity;
        bool enabled;
    } cases[] = {
        {min, 255, true},
        {(min + 0.25f) / 2, 127, true},
        {0.25f, 0, false},
        {0.8f, 0, false},
    };
    for (const Case& c : cases) {
        layer->setScale(c.scale);
        // The fade is applied by the scheduled update, so one frame has to pass after the scale is
        // set.
        frames(1);
        EXPECT_NEAR(layout_->getSubNode("gameSceneBackBtn")->getOpacity(), c.opacity, 1) << c.scale;
        EXPECT_NEAR(layout_->getSubNode("gameSceneShareBtn")->getOpacity(), c.opacity, 1) << c.scale;
        EXPECT_EQ(back->isEnabled(), c.enabled) << c.scale;
        EXPECT_EQ(share->isEnabled(), c.enabled) << c.scale;
    }
    // A faded back button ignores the tap.
    tapAt(buttonWorld("gameSceneBackBtn"));
    EXPECT_TRUE(game_->getInGame());
}

// savePictureData() is called while the player is zoomed in. It must save the whole picture, yet
// leave the zoom and the running game as they were.
TEST_F(GameSceneTest, BackgroundSavesThumbnailAndKeepsTheZoom) {
    open(kPicture);
    zoomJustIn();
    tapAt(buttonWorld("penPaint"));
    tapAt(cellWorld(10, 10));
    wait(1.0f);
    ASSERT_GT(map().getColoredPixelCount(), 0);
    // At 0.8 the board is about 3277 units wide, so most of it is off screen. The thumbnail must
    // show the coloured cells anyway.
    game_->getGameLayer()->setScale(0.8f);
    frames(1);
    game_->savePictureData();
    EXPECT_FLOAT_EQ(game_->getGameLayer()->getScale(), 0.8f);
    EXPECT_TRUE(game_->getInGame());
    const engine::Image thumb = decode(dir_.file("writable/picture/Animals/pic_01.png"));
    EXPECT_EQ(thumb.getWidth(), 256);
    expectShowsColouredCells(thumb, true);
    // The colouring state is the player's now, and reopening shows it.
    const int coloured = map().getColoredPixelCount();
    EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist(dir_.file("writable/pictureData/Animals/pic_01.qm2")));
    // Opening replaces the board, so an equal count can only come from the saved state.
    open(kPicture);
    EXPECT_EQ(map().getColoredPixelCount(), coloured);
}

// Goes to the share screen and back twice. The first visit covers the paused clock, the captured
// image and what the host receives; the second makes sure that a changed picture replaces the old
// capture.
TEST_F(GameSceneTest, ShareCapturesTheBoardAndHandsTheFileToTheHost) {
    open(kPicture);
    zoomJustIn();
    tapAt(buttonWorld("penPaint"));
    tapAt(cellWorld(10, 10));
    wait(1.0f);
    // Back at the fit scale, where the share button has its full opacity.
    game_->getGameLayer()->setScale(game_->getMinScale());
    frames(2);

    tapAt(buttonWorld("gameSceneShareBtn"));
    EXPECT_FALSE(game_->getInGame());
    // The clock must stand still while the share screen is open and go on after returning.
    const float paused = game_->getPlayTime();
    wait(0.3f);
    EXPECT_FLOAT_EQ(game_->getPlayTime(), paused);
    EXPECT_TRUE(share_->getShareSceneLayer()->isVisible());
    EXPECT_FALSE(game_->getGameSceneLayer()->isVisible());
    EXPECT_NEAR(game_->getGameLayer()->getScale(), game_->getMinScale(), 1e-5f);

    const engine::Image shot = decode(ShareScene::shareImagePath());
    // A capture of the board alone, 256 pixels wide whatever the window's size.
    EXPECT_EQ(shot.getWidth(), 256);
    expectShowsColouredCells(shot, true);
    auto* pic = static_cast<engine::Sprite*>(share_->getPicture());
    EXPECT_EQ(pic->getContentSize().width, 256.0f);

    // The queued answer gives the host's temporary folder. Calls are cleared afterwards, so those
    // counted below come from this tap.
    host_.queueAnswer(40, dir_.file("tmp/"));
    host_.clearCalls();
    tapAt(buttonWorld("shareShareBtn"));
    const auto calls = host_.callsWithCode(8);
    ASSERT_EQ(calls.size(), 1u);
    // The text has three parts split by '|': the second is the image path, the third the message.
    const std::vector<std::string> parts = KZUtils::split(calls[0].text, '|');
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[1], dir_.file("tmp/screenshot.png"));
    // Any of the three messages is accepted, as the test does not fix which one is chosen.
    EXPECT_TRUE(parts[2] == "text of share:18" || parts[2] == "text of share:19" || parts[2] == "text of share:20")
        << parts[2];
    // The file under the new path must exist and hold the same picture, not just be named in the
    // call.
    const engine::Image shared = decode(parts[1]);
    EXPECT_EQ(shared.getWidth(), 256);
    expectShowsColouredCells(shared, true);

    // Without a temporary folder from the host, the share image itself goes.
    host_.clearCalls();
    // No answer is queued this time, so the path falls back to the one the capture was written to.
    share_->onShareShareBtnClicked();
    ASSERT_EQ(host_.callsWithCode(8).size(), 1u);
    EXPECT_EQ(KZUtils::split(host_.callsWithCode(8)[0].text, '|')[1], ShareScene::shareImagePath());

    // Sent to the background while the share screen covers the picture: it is still saved, and drawn.
    game_->savePictureData();
    expectShowsColouredCells(decode(dir_.file("writable/picture/Animals/pic_01.png")), true);
    EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist(dir_.file("writable/pictureData/Animals/pic_01.qm2")));

    tapAt(buttonWorld("shareBackBtn"));
    EXPECT_TRUE(game_->getInGame());
    wait(0.3f);
    EXPECT_TRUE(game_->getGameSceneLayer()->isVisible());
    EXPECT_FALSE(share_->getShareSceneLayer()->isVisible());
    EXPECT_GT(game_->getPlayTime(), paused);
    EXPECT_EQ(ads_.back(), true);

    // Shared again after more colouring: the file is rewritten and the screen shows the new one, not the cached.
    engine::Texture2D* before = pic->getTexture();
    const int coloured = map().getColoredPixelCount();
    zoomJustIn();
    tapAt(cellWorld(20, 20));
    wait(1.0f);
    // Proves that cell (20, 20) was not filled by the first tap; without new colouring the
    // comparison of textures would say little.
    ASSERT_GT(map().getColoredPixelCount(), coloured);
    game_->getGameLayer()->setScale(game_->getMinScale());
    frames(2);
    tapAt(buttonWorld("gameSceneShareBtn"));
    wait(0.3f);
    EXPECT_NE(pic->getTexture(), before);
    expectShowsColouredCells(decode(ShareScene::shareImagePath()), true);
}

}  // namespace
