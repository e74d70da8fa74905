// The board node through real touches on the engine's input path: taps, held drags, the brush, progress on the pen
// strip, completion, saving, and what it draws at three zooms.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/BoardTestSupport.h"
#include "board/PixelDisplay.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Node.h"
#include "framework/nodes/KZLayer.h"
#include "framework/nodes/KZSprite.h"
#include "framework/scroll/KZScrollItem.h"
#include "framework/scroll/KZScrollLayer.h"
#include "framework/touch/FrameworkTestSupport.h"
#include "model/PixelMap.h"

namespace {

using board::PixelDisplay;
using boardtest::Drawing;
using engine::Vec2;

// a = number 1 (9 cells), b = number 2 (4 cells), c = number 3 (2 cells); y = 0 is the bottom row.
const Drawing kDrawing{{
    "aabbc",
    "aabbc",
    "aaaaa",
}};

constexpr float kScale = 0.5f;  // 64 design points per cell
const Vec2 kOrigin(100.0f, 600.0f);

// Every test starts with a fresh board inside a scaled host layer that hangs in the scene. Touches
// are given in design points, and their effect is read in two places: status() gives the number
// stored in the colouring state, opacity() what the cell's sprite shows. The two can differ for a
// while, as during a brush fill, so tests check the one they mean.
class PixelDisplayTest : public frameworktest::DrawTest {
protected:
    void SetUp() override {
        frameworktest::DrawTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for here
        // before anything is built.
        if (IsSkipped()) {
            return;
        }
        // Saving goes to a temporary folder and the settings to a database in it, so a test
        // neither reads nor leaves files elsewhere. The store is opened before the save data is
        // dropped and the board made, so that no save data object from an earlier test is carried
        // into this one.
        auto* files = engine::FileUtils::getInstance();
        files->setWritablePath(dir_.file("writable/"));
        engine::FileUtils::createDirectory(dir_.file("writable"));
        ASSERT_TRUE(engine::SettingsStore::openInstanceAt(dir_.file("settings.sqlite")));
        data::GameSaveData::destroy();
        open(nullptr);
    }
    // The base tears down first, then the save data goes, and the settings store is closed last.
    void TearDown() override {
        frameworktest::DrawTest::TearDown();
        data::GameSaveData::destroy();
        engine::SettingsStore::destroyInstance();
    }

    // A board of the drawing in a layer scaled by kScale at kOrigin, fed its scale every frame as a host does.
    void open(std::unique_ptr<model::PixelMap> map) {
        // A test may call open() again for an uncoloured board; the former host leaves the scene
        // first, so two boards never lie under the same touch.
        if (host_ != nullptr) {
            host_->removeFromParent();
        }
        auto image = kDrawing.image();
        // The state is built from the image while the image is still here; the create call below
        // moves it away.
        if (!map) {
            map = std::make_unique<model::PixelMap>(*image);
        }
        host_ = framework::KZLayer::create();
        // The host takes no touches of its own, so they are left to the board. The pinch test
        // turns this on again.
        host_->setAutoRegisterTouchEventListener(false, false);
        host_->setScale(kScale);
        host_->setPosition(kOrigin);
        std::string error;
        // The zoom range is 0.1 to 1.0, and the last 0.1 is the part of that range over which the
        // layers fade from grey to full detail.
        board_ = PixelDisplay::create(128, std::move(image), std::move(map), 0.1f, 1.0f, engine::Rect(0, 0, 768, 1663),
                                      0.1f, &error);
        ASSERT_NE(board_, nullptr) << error;
        host_->addChild(board_);
        scene->addChild(host_);
        // Starting from the scale just set keeps the first frame from counting as a zoom.
        lastScale_ = kScale;
        // The function reads host_ and board_ anew at each call, so it serves whichever pair
        // open() made last. It reports a zoom only in a frame whose scale differs from the frame
        // before, and allows the touch check again in each frame.
        scene->schedule(
            [this](float) {
                const float scale = host_->getScale();
                board_->updateLayersByScale(scale);
                if (scale != lastScale_) {
                    board_->setIsZoom(true);
                }
                lastScale_ = scale;
                board_->setCanCheckTouch(true);
            },
            "host");
        frames(2);  // the host's first frame sets the scale before any touch
    }

    // A strip of one plain pen per number with its "num", "complete" and "cell_shadow" marks.
    framework::KZHScrollLayer* makeStrip() {
        framework::KZScrollItems items;
        // Item i stands for number i + 1, so getItem(2) is the pen of number 3. The marks are
        // found by their child names, so these must stay as they are.
        for (int i = 0; i < board_->getState().getPaletteSize(); ++i) {
            framework::KZLayer* pen = framework::KZLayer::create();
            pen->setContentSize(engine::Size(100, 100));
            for (const char* mark : {"num", "complete", "cell_shadow"}) {
                engine::Node* n = engine::Node::create();
                // The comparison goes through std::string because two char pointers would be
                // compared by address. Only "num" begins visible, so a test can see the other
                // marks being switched on.
                n->setVisible(mark == std::string("num"));
                pen->addChild(n, 0, mark);
            }
            items.emplace_back(framework::KZScrollItem::create(pen, 100, 100));
        }
        auto* strip = framework::KZHScrollLayer::create();
        strip->initWithItems(items, engine::Rect(0, 0, 200, 120), nullptr, false, 180, engine::Color3B(166, 166, 166),
                             false, false, true, 20, 30);
        scene->addChild(strip);
        return strip;
    }

    // The centre of a cell in design points. For at(2, 1) this is x = 100 + 2.5 x 64 = 260 and y =
    // 600 + 1.5 x 64 = 696.
    static Vec2 at(int x, int y) {
        return {kOrigin.x + (static_cast<float>(x) + 0.5f) * 128.0f * kScale,
                kOrigin.y + (static_cast<float>(y) + 0.5f) * 128.0f * kScale};
    }
    // The numbers come from the board's own palette state, so the tests name a colour by its
    // letter in the drawing.
    int number(char c) const { return boardtest::numberOf(board_->getState(), c); }
    int status(int x, int y) const { return board_->getMap()->getTintelStatus({x, y}); }
    int opacity(int x, int y) const { return board_->getCellOpacity(x, y); }
    void tapCell(int x, int y) { tap(at(x, y).x, at(x, y).y); }
    // Press, hold past the hold time, then move through the points one every `step` frames, and release.
    void heldDrag(const std::vector<Vec2>& points, int step) {
        // The press waits 0.25 seconds in place so that the following moves count as a held drag.
        // The first move goes to the pressed point itself. With step 6, five idle frames pass
        // before each move; with step 1 there are none.
        press(points[0].x, points[0].y);
        wait(0.25f);
        for (const Vec2& p : points) {
            frames(step - 1);
            move(p.x, p.y);
        }
        release(points.back().x, points.back().y);
    }

    testsupport::TempDir dir_;
    framework::KZLayer* host_ = nullptr;
    PixelDisplay* board_ = nullptr;
    float lastScale_ = kScale;
};

// One cell goes through the whole round: empty, wrong, wiped, right. Opacity 76 marks a wrong
// number, 255 a right one and 0 an empty cell.
TEST_F(PixelDisplayTest, TapsColourRightFaintWrongAndWipeOrCorrect) {
    board_->updateTutorialLayerByPenIndex(number('b'));
    tapCell(0, 0);  // an 'a' cell with b selected: faint b, the wrong number stored
    EXPECT_EQ(opacity(0, 0), 76);
    EXPECT_EQ(status(0, 0), number('b'));
    tapCell(2, 1);  // a 'b' cell: right
    EXPECT_EQ(opacity(2, 1), 255);
    EXPECT_EQ(status(2, 1), number('b'));
    // The count takes in right cells alone: cell (0, 0) holds a number too, but the wrong one, so
    // the count is 1 and not 2.
    EXPECT_EQ(board_->getMap()->getColoredPixelCount(), 1);

    board_->updateTutorialLayerByPenIndex(number('c'));
    tapCell(0, 0);  // another wrong number wipes the wrong paint
    EXPECT_EQ(opacity(0, 0), 0);
    EXPECT_EQ(status(0, 0), 0);
    board_->updateTutorialLayerByPenIndex(number('a'));
    // The wipe has left the cell empty, so the right number now goes in as on an untouched cell.
    tapCell(0, 0);
    EXPECT_EQ(opacity(0, 0), 255);
    EXPECT_EQ(board_->getCellColor(0, 0),
              engine::Color3B(Drawing::colorOf('a').r, Drawing::colorOf('a').g, Drawing::colorOf('a').b));
    EXPECT_EQ(board_->getMap()->getColoredPixelCount(), 2);
}

TEST_F(PixelDisplayTest, HeldDragsColourEveryCellOnThePathAtSixtyAndTenFramesASecond) {
    struct Case {
        int step;  // frames between two touch points: 1 at 60 fps, 6 at 10 fps
    };
    for (const Case c : {Case{1}, Case{6}}) {
        // The row is coloured after the first pass, so the second needs a new board to prove
        // anything.
        open(nullptr);
        board_->updateTutorialLayerByPenIndex(number('a'));
        // Across the bottom row in two long jumps: the cells between the points are coloured too.
        heldDrag({at(0, 0), at(2, 0), at(4, 0)}, c.step);
        // The touch points lie on cells 0, 2 and 4, so cells 1 and 3 can be coloured only by
        // filling in the way between two points.
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(opacity(x, 0), 255) << "step " << c.step << " x " << x;
        }
        // This cell is an 'a' cell as well, so it would take the colour if the drag spread beyond
        // its path.
        EXPECT_EQ(opacity(0, 1), 0);
        EXPECT_TRUE(board_->getIsDrag());
    }
}

// The first finger rests on an 'a' cell with a selected, where a plain tap would colour. The
// second moves away from it, so the distance grows from 40 to 140 points in five frames.
TEST_F(PixelDisplayTest, APinchThatZoomsPreventsTheTapColouringAtItsEnd) {
    host_->setAutoRegisterTouchEventListener(true, false);
    host_->setCustomizeTouchRect(engine::Rect(0, 0, 768, 1663), false);
    host_->setZoomMinScale(0.1f);
    host_->setZoomMaxScale(1.0f);
    host_->setZoomAble(true, true);
    host_->setOnTouchAble([](engine::Node*, framework::KZTouchEvent&) { return true; });
    frames(1);
    board_->updateTutorialLayerByPenIndex(number('a'));
    const Vec2 p = at(1, 0);
    using Code = engine::EventTouch::EventCode;
    auto* director = engine::Director::getInstance();
    director->queueTouchesInDesign(Code::BEGAN, {{0, p.x, p.y}});
    frames(1);
    director->queueTouchesInDesign(Code::BEGAN, {{1, p.x + 40, p.y}});
    frames(1);
    for (int i = 1; i <= 5; ++i) {
        director->queueTouchesInDesign(Code::MOVED, {{0, p.x, p.y}, {1, p.x + 40 + 20.0f * i, p.y}});
        frames(1);
    }
    // The spreading finger lifts first. What remains is a single finger lifting where it went
    // down, which looks like a tap and must still colour nothing.
    director->queueTouchesInDesign(Code::ENDED, {{1, p.x + 140, p.y}});
    frames(1);
    director->queueTouchesInDesign(Code::ENDED, {{0, p.x, p.y}});
    frames(2);
    EXPECT_GT(host_->getScale(), kScale);
    // The board learns the new scale from the scheduled function in open(), so this also shows
    // that the zoom has reached it.
    EXPECT_GT(board_->getShownScale(), kScale);
    EXPECT_EQ(board_->getMap()->getColoredPixelCount(), 0);
}

TEST_F(PixelDisplayTest, BrushFillsTheRegionInWavesAndBlocksTouchesUntilTheLast) {
    board_->setColorBrushEnabled(host_);
    tapCell(0, 0);
    // The whole 'a' region is coloured in the state at once; the sprites follow wave by wave.
    EXPECT_EQ(board_->getMap()->getColoredPixelCount(), 9);
    // The state is ahead of the sprites here: it already counts 9 cells while the fill is still
    // running. Code that needs the result should read the state, not the opacity.
    EXPECT_TRUE(board_->getIsFilling());
    EXPECT_EQ(board_->getSelectedNumber(), 0);
    wait(0.3f);
    EXPECT_FALSE(board_->getIsFilling());
    // The bottom row and cell (0, 2) lie at the ends of the region, so they show that the waves
    // have run all the way out.
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(opacity(x, 0), 255);
    }
    EXPECT_EQ(opacity(0, 2), 255);
    EXPECT_EQ(opacity(2, 2), 0);  // a 'b' cell
}

TEST_F(PixelDisplayTest, FinishingANumberMarksItsPenAndJumpsToTheFirstUnfinished) {
    framework::KZHScrollLayer* strip = makeStrip();
    engine::Node* selected = nullptr;
    board_->setSelectedPenItemCallBack([&](engine::Node* n) { selected = n; });
    board_->setPenScrollLayer(strip);
    ASSERT_EQ(board_->getSelectedNumber(), 1);
    EXPECT_TRUE(board_->getPenTutorialLayer(1)->isVisible());

    board_->updateTutorialLayerByPenIndex(number('c'));
    EXPECT_FALSE(board_->getPenTutorialLayer(1)->isVisible());
    EXPECT_TRUE(board_->getPenTutorialLayer(3)->isVisible());
    // Number 3 has two cells, (4, 2) and (4, 1), since the lowest cell of that column is an 'a'.
    // The second tap finishes it.
    tapCell(4, 2);
    tapCell(4, 1);
    engine::Node* penC = strip->getItem(2)->getContentNode();
    EXPECT_TRUE(penC->getChildByName("complete")->isVisible());
    EXPECT_FALSE(penC->getChildByName("num")->isVisible());
    EXPECT_EQ(board_->getSelectedNumber(), 1);  // strip order: number 1 is unfinished
    // The callback hands over the pen's content node, the same one that was put into the strip.
    EXPECT_EQ(selected, strip->getItem(0)->getContentNode());
    EXPECT_TRUE(selected->getChildByName("cell_shadow")->isVisible());
    EXPECT_TRUE(board_->getPenTutorialLayer(1)->isVisible());
    EXPECT_FALSE(board_->getPenTutorialLayer(3)->isVisible());

    // A right cell stays right whatever number taps it.
    board_->updateTutorialLayerByPenIndex(number('a'));
    tapCell(4, 2);
    EXPECT_EQ(status(4, 2), number('c'));
    EXPECT_TRUE(penC->getChildByName("complete")->isVisible());
}

TEST_F(PixelDisplayTest, CompletionCallsBackOnceAndTheSavedFileHoldsEveryCell) {
    int completions = 0;
    board_->setCompleteColoringCallBack([&] { ++completions; });
    // The brush is enabled anew for each region, and each wait lets the fill end, because touches
    // are blocked while it runs.
    board_->setColorBrushEnabled(host_);
    tapCell(0, 0);
    wait(0.3f);
    board_->setColorBrushEnabled(host_);
    tapCell(2, 2);
    wait(0.3f);
    // Now 9 + 4 = 13 of the 15 cells are right, so the picture is not complete yet.
    EXPECT_EQ(completions, 0);
    board_->setColorBrushEnabled(host_);
    tapCell(4, 2);
    wait(0.3f);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(board_->getMap()->isAllTinteled());

    // The picture's name becomes a path under pictureData in the writable folder, with .qm2 added,
    // and is also stored in the settings under the given key.
    ASSERT_TRUE(board_->saveColorStateToFile("Animals/pic_01", "worksName"));
    auto saved = model::PixelMap::deserializeFromFile(dir_.file("writable/pictureData/Animals/pic_01.qm2"));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->isAllTinteled());
    EXPECT_EQ(engine::SettingsStore::getInstance()->getStringForKey("worksName", ""), "Animals/pic_01");
}

TEST_F(PixelDisplayTest, AutosaveWritesWithinTwoSecondsOfAColouredCell) {
    board_->enableAutosave("Animals/pic_02", "worksName");
    board_->updateTutorialLayerByPenIndex(number('a'));
    tapCell(1, 0);
    const std::string path = dir_.file("writable/pictureData/Animals/pic_02.qm2");
    // Nothing is saved by hand here; the wait is a little longer than the two seconds within which
    // the file must be written.
    wait(2.2f);
    auto saved = model::PixelMap::deserializeFromFile(path);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->getTintelStatus({1, 0}), number('a'));
    EXPECT_EQ(saved->getColoredPixelCount(), 1);
}

// At 0.145 the fade is half way, (0.145 - 0.1) / 0.09 = 0.5, and 255 x 0.5 = 127.5 is cut to 127
// for both sides. Below 0.1 and above 0.19 the values stay at their ends.
TEST_F(PixelDisplayTest, LayersFadeWithTheZoomScale) {
    struct Case {
        float scale;
        int grey, detail;
    };
    // minScale 0.1, full detail at 0.1 + 0.9 x 0.1 = 0.19.
    for (const Case c :
         {Case{0.05f, 255, 0}, Case{0.1f, 255, 0}, Case{0.145f, 127, 127}, Case{0.19f, 0, 255}, Case{1.0f, 0, 255}}) {
        board_->updateLayersByScale(c.scale);
        EXPECT_EQ(board_->getGreyLayer()->getOpacity(), c.grey) << c.scale;
        EXPECT_EQ(board_->getNumberLayer()->getOpacity(), c.detail) << c.scale;
        EXPECT_EQ(board_->getTutorialLayer()->getOpacity(), c.detail) << c.scale;
    }
}

TEST_F(PixelDisplayTest, DrawsCellsNumbersAndGreyAtThreeZooms) {
    board_->updateTutorialLayerByPenIndex(number('a'));
    tapCell(0, 0);
    board_->updateTutorialLayerByPenIndex(number('b'));
    tapCell(0, 1);  // wrong: faint b
    wait(0.6f);     // particles gone
    struct Case {
        float scale;
        const char* golden;
    };
    for (const Case c : {Case{0.1f, "board-min"}, Case{0.145f, "board-mid"}, Case{1.0f, "board-full"}}) {
        // This changes the layers' fade but not the host's own scale, so the three images have the
        // same size. The scheduled function sets the host's 0.5 again in the next frame, so no
        // frame may run between this line and the drawing.
        board_->updateLayersByScale(c.scale);
        host_->setPosition(Vec2(0, 0));  // the board alone at 64 pixels per cell
        const engine::Image image = draw(*host_, 5 * 64, 3 * 64);
        // The touch positions from at() hold only while the host stands at kOrigin, so it is put
        // back.
        host_->setPosition(kOrigin);
        EXPECT_TRUE(frameworktest::matchesGolden(image, __FILE__, c.golden)) << c.golden;
    }
}

}  // namespace

namespace {

TEST_F(PixelDisplayTest, PicturesThatCannotBePlayedAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        Drawing drawing;
        bool foreignState;
    };
    // The first picture is one cell over the limit. The second has dots in place of letters and so
    // no cells. The third is 2 x 2 but gets the state of the 5 x 3 drawing.
    const Case cases[] = {
        {"wider than 100 cells", Drawing{{std::string(101, 'a')}}, false},
        {"no cells", Drawing{{"..", ".."}}, false},
        {"a colouring state of another picture", Drawing{{"ab", "ba"}}, true},
    };
    for (const Case& c : cases) {
        auto image = c.drawing.image();
        // The map has to be made before the image is moved into the create call.
        auto map = c.foreignState ? std::make_unique<model::PixelMap>(*kDrawing.image())
                                  : std::make_unique<model::PixelMap>(*image);
        std::string error;
        PixelDisplay* refused = PixelDisplay::create(128, std::move(image), std::move(map), 0.1f, 1.0f,
                                                     engine::Rect(0, 0, 768, 1663), 0.1f, &error);
        // A refusal is a null board together with a filled-in reason; a caller can rely on both.
        EXPECT_EQ(refused, nullptr) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

}  // namespace

namespace {

TEST_F(PixelDisplayTest, TheHoldHintShowsUnderAStillFingerInTheSelectedColourAndGoesAtTheEnd) {
    board_->updateTutorialLayerByPenIndex(number('b'));
    framework::KZSprite* hint = board_->getHintSprite();
    ASSERT_NE(hint, nullptr);
    // The hint hangs in the scene and not in the scaled host, so its position can be compared with
    // the touch point directly and its scale is not halved.
    ASSERT_EQ(hint->getParent(), scene.get());
    const Vec2 p = at(2, 1);
    press(p.x, p.y);
    // After 0.1 seconds the finger is not yet held. The 0.5 seconds that follow leave room for the
    // hint to grow to its full scale.
    wait(0.1f);
    EXPECT_FALSE(hint->isVisible());  // before the hold time
    wait(0.5f);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_FLOAT_EQ(hint->getScale(), 1.0f);
    EXPECT_EQ(hint->getPosition(), p);
    const model::Tintel b = Drawing::colorOf('b');
    EXPECT_EQ(hint->getColor(), engine::Color3B(b.r, b.g, b.b));
    release(p.x, p.y);
    EXPECT_FALSE(hint->isVisible());
    // The scale is back at zero as well, so the next hold starts growing from nothing.
    EXPECT_FLOAT_EQ(hint->getScale(), 0.0f);
    EXPECT_EQ(opacity(2, 1), 255);  // a finger held still and lifted is a tap

    // With the brush on the hint stays away.
    board_->setColorBrushEnabled(host_);
    // The wait is again well past the hold time, so it is the brush that keeps the hint hidden and
    // not a short press.
    press(p.x, p.y);
    wait(0.5f);
    EXPECT_FALSE(hint->isVisible());
    release(p.x, p.y);
}

}  // namespace
