/*
 * Plays the photo import as a player would: a scripted host answers the album request, the reply
 * opens the overlay on a running scene, and taps and drags lead through crop, difficulty and
 * conversion. The conversion ends outside the frame loop, so the helpers alternate frames with
 * short sleeps until the stage changes. Results are read from three places: the files in a
 * temporary folder, the importsName setting and the names handed to the callback. The last tests
 * check the layout files and the size rules without a photo.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "data/ConfigLanguageSetting.h"
#include "data/GameSaveData.h"
#include "data/MessageText.h"
#include "data/PicDataManager.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/Language.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/SettingsStore.h"
#include "framework/layout/KZLayerJson.h"
#include "framework/nodes/KZSprite.h"
#include "framework/shaders/KZSpriteShader.h"
#include "framework/touch/FrameworkTestSupport.h"
#include "framework/utils/KZUtils.h"
#include "host/ScriptedHost.h"
#include "import/HorizontalSlider.h"
#include "import/ImportJob.h"
#include "import/ImportLayer.h"
#include "model/PhotoPipeline.h"
#include "model/PixelImage.h"
#include "model/PixelMap.h"
#include "support/TestSupport.h"

namespace {

using import::HorizontalSlider;
using import::ImportJob;
using import::ImportLayer;
using testsupport::writePhoto;

constexpr int kPhotoRequest = 30;  // the bridge's photo request
constexpr int kMessageBox = 7;     // the bridge's one-button message box
// Where the photo rests when centred under the crop square, and also where the drags begin.
const engine::Vec2 kPhoto{384, 1000};
// The cancel and next points serve both pages: the tests tap the same spots on the crop page and
// on the difficulty page.
const engine::Vec2 kCancel{180, 300};
const engine::Vec2 kNext{588, 300};
constexpr float kSliderLeft = 384 - 240;  // slidePos minus half the bar
constexpr float kSliderY = 520;

// A headless session with the import overlay on a running scene: its own writable folder, settings and host.
class ImportLayerTest : public frameworktest::DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so it has to be asked
        // for here before anything is set up.
        if (IsSkipped()) {
            return;
        }
        auto* files = engine::FileUtils::getInstance();
        files->setWritablePath(dir.file("writable/"));
        engine::FileUtils::createDirectory(dir.file("writable"));
        ASSERT_TRUE(engine::SettingsStore::openInstanceAt(dir.file("settings.sqlite")));
        engine::Language::setDeviceLanguage(engine::LanguageType::English);
        // The save data is a process-wide instance. It is dropped here and again in TearDown, so
        // nothing held for one test's settings reaches the next.
        data::GameSaveData::destroyInstance();
        framework::KZUtils::resetBridge();
        framework::KZUtils::setHost(&host);
        // Puts back the pixel limit, which is static and which the huge.jpg case lowers.
        engine::Image::setMaxPixels(0);
    }
    void TearDown() override {
        if (!IsSkipped()) {
            // The bridge holds a plain pointer to the fixture's host member, so it must let go
            // before the fixture is destroyed.
            framework::KZUtils::setHost(nullptr);
            data::GameSaveData::destroyInstance();
            // Closed while the temporary folder still exists; the folder is a member and goes only
            // after TearDown.
            engine::SettingsStore::destroyInstance();
            engine::Language::clearDeviceLanguage();
        }
        DrawTest::TearDown();
    }

    std::string writable() const { return dir.file("writable/"); }
    std::string imports() { return engine::SettingsStore::getInstance()->getStringForKey("importsName", ""); }

    // The player picks the photo in the album; the reply opens the overlay, as the gallery's add tile does.
    ImportLayer* pick(const std::string& path, std::function<void()> beforeOpen = {}) {
        // The reply must be queued before the request is made, since the host answers from its
        // queue.
        host.queueReply(kPhotoRequest, path);
        // Cleared first, so that if no reply arrives the caller gets null and not the overlay of
        // an earlier pick.
        opened_ = nullptr;
        framework::KZUtils::selectPhotoFromDeviceAlbum(
            4012,
            [this, beforeOpen](int, const std::string& file) {
                // Runs after the pick and before the overlay reads the file, which lets a test
                // change the file or its surroundings in between.
                if (beforeOpen) {
                    beforeOpen();
                }
                opened_ = ImportLayer::create(2, file);
                if (opened_ != nullptr) {
                    opened_->setGotPictureCallBack([this](const std::string& name) { got.push_back(name); });
                    scene->addChild(opened_);
                }
            },
            false);
        frames(3);  // the reply is delivered on the next tick
        return opened_;
    }

    bool onStage(ImportLayer* layer) const {
        // Compares addresses only and does not touch the layer, so it can be asked about an
        // overlay that has already been removed and freed.
        for (engine::Node* child : scene->getChildren()) {
            if (child == layer) {
                return true;
            }
        }
        return false;
    }

    // Frames until the overlay's worker has reported and its finish has run.
    void waitForConversion(ImportLayer* layer) {
        // Gives up after 3000 rounds without failing, so callers check the stage themselves. The
        // frame lets a finished conversion report; the sleep, taken only while still converting,
        // gives the worker real time that simulated frames do not.
        for (int i = 0; i < 3000 && layer->getStage() == ImportLayer::Stage::Converting; ++i) {
            frames(1);
            if (layer->getStage() == ImportLayer::Stage::Converting) {
                ::usleep(1000);
            }
        }
    }

    // From the crop, past the difficulty with its default, through the conversion to its finish.
    void convertWithDefaults(ImportLayer* layer) {
        tap(kNext.x, kNext.y);
        // The next tap uses the same point, so the page change has to be over before it.
        wait(0.7f);
        tap(kNext.x, kNext.y);
        waitForConversion(layer);
        EXPECT_EQ(layer->getStage(), ImportLayer::Stage::Finished);
        wait(0.2f);
    }

    int filesOnDisk(int number) const {
        int n = 0;
        // Counts i through the four combinations: 0 is the working picture, 1 its state, 2 the
        // untouched picture, 3 its state. The gallery image is not counted, so a complete import
        // gives 4.
        for (int i = 0; i < 4; ++i) {
            n += engine::FileUtils::getInstance()->isFileExist(ImportJob::filePath(writable(), number, i >= 2, i % 2))
                     ? 1
                     : 0;
        }
        return n;
    }

    testsupport::TempDir dir;
    host::ScriptedHost host;
    std::vector<std::string> got;
    // Set by the album callback and returned by pick. It does not own the overlay; the scene does.
    ImportLayer* opened_ = nullptr;
};

// The whole way: pick, slide the crop past its end and back, go on, move the slider to the end, convert. The
// picture is the library's conversion of that crop at 80 cells, written twice with a fresh state, listed first and
// handed over; the overlay goes away.
TEST_F(ImportLayerTest, PickCropSlideAndConvertGivesTheLibrarysPictureListedFirst) {
    const std::string path = dir.file("photo.png");
    writePhoto(path, 1200, 900);
    // An earlier import in the list shows whether the new name goes in front or replaces it.
    engine::SettingsStore::getInstance()->setStringForKey("importsName", "Import/pic_9");
    ImportLayer* layer = pick(path);
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->getMessageKey().empty()) << layer->getMessageKey();
    auto* photo = layer->getLayout()->getSubSprite("clipPicSp");
    ASSERT_NE(photo, nullptr);
    // The shorter side fills the 768 square, so 900 pixels of height set the scale.
    EXPECT_FLOAT_EQ(photo->getScale(), 768.0f / 900.0f);

    // At this scale the photo is 1200 x 768 / 900 = 1024 wide, which leaves (1024 - 768) / 2 = 128
    // to move each way. Its height is exactly 768, so the upward part of the drag does nothing.
    drag(kPhoto, {kPhoto.x - 400, kPhoto.y + 200}, 0.3f);  // far past the end, and up: held at the limit
    EXPECT_FLOAT_EQ(photo->getPosition().x, kPhoto.x - 128);
    EXPECT_FLOAT_EQ(photo->getPosition().y, kPhoto.y);
    // The photo moves by the finger's travel, not to its position: 28 to the right takes the
    // offset from -128 to -100.
    drag({300, 1000}, {328, 1000}, 0.3f);
    EXPECT_NEAR(photo->getPosition().x, kPhoto.x - 100, 0.01);
    const model::PixelRect crop = layer->getCropRect();
    // The 150 is the centred crop, (1200 - 900) / 2. Sliding the photo left brings more of its
    // right side under the square, so the crop's x grows.
    EXPECT_EQ(crop.x, 267);  // 150 + 100 x 900 / 768, rounded
    EXPECT_EQ(crop.width, 900);

    tap(kNext.x, kNext.y);
    wait(0.7f);
    ASSERT_EQ(layer->getStage(), ImportLayer::Stage::Difficulty);
    EXPECT_EQ(layer->getCellsAcross(), 50);
    ASSERT_NE(layer->getMosaicSprite(), nullptr);
    // The mosaic value is the side of one cell in the 768 square, here 15.36 for 50 cells.
    EXPECT_FLOAT_EQ(layer->getMosaicSprite()->getMosaic(), 768.0f / 50);
    HorizontalSlider* slider = layer->getSlider();
    ASSERT_NE(slider, nullptr);
    // The default of 50 lies at (50 - 30) / (80 - 30) = 0.4 of the 480 wide bar, so the thumb is
    // at 144 + 192 = 336. The drag must start there to catch it, and ends at 744, beyond the bar's
    // end at 624, to show that the value stops at 80.
    const float thumbX = kSliderLeft + 0.4f * 480;
    drag({thumbX, kSliderY}, {kSliderLeft + 600, kSliderY}, 0.3f);
    EXPECT_FLOAT_EQ(slider->getSliderValue(), 80.0f);
    EXPECT_EQ(layer->getCellsAcross(), 80);
    EXPECT_FLOAT_EQ(layer->getMosaicSprite()->getMosaic(), 768.0f / 80);

    tap(kNext.x, kNext.y);
    EXPECT_EQ(layer->getStage(), ImportLayer::Stage::Converting);
    waitForConversion(layer);
    ASSERT_EQ(layer->getStage(), ImportLayer::Stage::Finished) << layer->getMessageKey();
    wait(0.2f);
    ASSERT_EQ(got, std::vector<std::string>{"Import/pic_1"});
    // Names are joined with a colon, newest first. The number is 1 because the count in this
    // test's fresh settings starts from nothing; the name already listed has no influence on it.
    EXPECT_EQ(imports(), "Import/pic_1:Import/pic_9");
    EXPECT_EQ(engine::SettingsStore::getInstance()->getIntegerForKey("importPicCount", 0), 1);

    engine::Image decoded;
    ASSERT_TRUE(decoded.initWithImageFile(path));
    // Converts the file again with the crop read before the conversion, so a difference in crop,
    // cell count or options shows up as different text.
    const model::PhotoResult expected = model::PhotoPipeline::convert(decoded, ImportJob::options(crop, 80));
    ASSERT_TRUE(expected.ok());
    const std::string pictureText = model::PixelImage::serialize(*expected.picture);
    for (bool untouched : {false, true}) {
        EXPECT_EQ(testsupport::readFile(ImportJob::filePath(writable(), 1, untouched, false)), pictureText);
        auto state = model::PixelMap::deserializeFromFile(ImportJob::filePath(writable(), 1, untouched, true));
        ASSERT_TRUE(state);
        EXPECT_EQ(state->getImageWidth(), 80);
        for (const auto& cell : state->getPixelStatusMap()) {
            ASSERT_EQ(cell.second.status, 0);
        }
    }
    wait(1.0f);
    EXPECT_FALSE(onStage(layer));
}

// Cancel on the crop page, on the difficulty page and with the back key during the conversion: nothing written,
// the list as it was, no hand-over, the overlay gone.
TEST_F(ImportLayerTest, CancelOnEitherPageOrDuringTheConversionWritesNothing) {
    const std::string path = dir.file("photo.jpg");
    writePhoto(path, 900, 1200);
    engine::SettingsStore::getInstance()->setStringForKey("importsName", "Import/pic_9");
    // Round 0 cancels on the crop page, 1 on the difficulty page and 2 during the conversion. The
    // rounds share one settings store, so a leftover of an earlier round would show in a later
    // one.
    for (int when = 0; when < 3; ++when) {
        SCOPED_TRACE(when);
        ImportLayer* layer = pick(path);
        ASSERT_NE(layer, nullptr);
        if (when >= 1) {
            tap(kNext.x, kNext.y);
            wait(0.7f);
            ASSERT_EQ(layer->getStage(), ImportLayer::Stage::Difficulty);
        }
        if (when == 2) {
            tap(kNext.x, kNext.y);
            ASSERT_EQ(layer->getStage(), ImportLayer::Stage::Converting);
            // The release alone is queued, without a press, and is enough to cancel.
            engine::Director::getInstance()->queueKey(engine::KeyCode::KEY_BACK, false);
            frames(1);
            EXPECT_EQ(layer->getStage(), ImportLayer::Stage::Cancelled);
            for (int i = 0; i < 2000 && engine::MainThread::pending() == 0 && filesOnDisk(when) == 0; ++i) {
                ::usleep(500);  // let the worker end
            }
            ::usleep(200000);
        } else {
            tap(kCancel.x, kCancel.y);
            EXPECT_EQ(layer->getStage(), ImportLayer::Stage::Cancelled);
        }
        // Lets the overlay leave, and with it any late outcome of the worker be handled, before
        // the disk and the list are checked.
        wait(1.2f);
        EXPECT_FALSE(onStage(layer));
        for (int number = 1; number <= 3; ++number) {
            EXPECT_EQ(filesOnDisk(number), 0);
        }
        EXPECT_EQ(imports(), "Import/pic_9");
        EXPECT_TRUE(got.empty());
    }
}

// Photos that cannot be used: the player reads why (the message box with the table's text), the overlay goes
// away, nothing is written, and the next import still works.
TEST_F(ImportLayerTest, UnusablePhotosShowAMessageAndTheGameGoesOn) {
    const std::string jpeg = writePhoto(dir.file("good.jpg"), 800, 600);
    // Cases with bytes are written as they stand. Those with an empty string are made from a real
    // photo in the loop, because their fault lies in size, limit or absence and not in the
    // content.
    const struct {
        const char* name;
        std::string bytes;
        const char* key;
    } cases[] = {
        {"damaged.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, '\x11'), "import:t_unreadable"},
        {"truncated.jpg", jpeg.substr(0, jpeg.size() / 2), "import:t_unreadable"},
        {"picture.gif", "GIF89a" + std::string(100, '\0'), "import:t_unsupported"},
        {"tiny.png", "", "import:t_toosmall"},
        {"huge.jpg", "", "import:t_toolarge"},
        {"gone.jpg", "", "import:t_missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        const std::string name = c.name;
        if (name == "tiny.png") {
            writePhoto(path, 60, 40);
        } else if (name == "huge.jpg") {
            writePhoto(path, 800, 600);
            // One pixel less than the photo's 480000, so the refusal is tested right at the limit.
            engine::Image::setMaxPixels(800 * 600 - 1);
        } else if (name == "gone.jpg") {
            writePhoto(path, 800, 600);
        } else {
            ASSERT_TRUE(engine::FileUtils::writeFileAtomically(path, c.bytes));
        }
        // The host is shared by all cases; without this the count of message boxes below would
        // include those of earlier ones.
        host.clearCalls();
        testsupport::LogCapture log;
        // The file goes between the pick and the read.
        ImportLayer* layer = pick(path, [&] {
            if (name == "gone.jpg") {
                engine::FileUtils::removeFile(path);
            }
        });
        // Lifted as soon as the overlay has read its photo, ahead of the asserts that could leave
        // the test early.
        engine::Image::setMaxPixels(0);
        // A photo that cannot be used still gives an overlay, one in the Failed stage with a
        // message key, and not null.
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getMessageKey(), c.key);
        EXPECT_EQ(layer->getStage(), ImportLayer::Stage::Failed);
        const auto boxes = host.callsWithCode(kMessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        // Searched for and not compared, as the request's text may hold more than the message.
        EXPECT_NE(boxes[0].text.find(data::messageText(c.key)), std::string::npos);
        EXPECT_NE(data::messageText(c.key), c.key);  // the table has the text
        tap(kNext.x, kNext.y);                       // nothing to go on with
        wait(1.2f);
        EXPECT_FALSE(onStage(layer));
    }
    EXPECT_EQ(filesOnDisk(1), 0);
    EXPECT_EQ(imports(), "");

    ImportLayer* layer = pick(dir.file("good.jpg"));
    ASSERT_NE(layer, nullptr);
    // Ending up as pic_1 also shows that the refused photos used up no import number.
    convertWithDefaults(layer);
    EXPECT_EQ(imports(), "Import/pic_1");
}

// Without a callback the files are written but the name is not listed; a square photo cannot move; a portrait photo
// moves up and down only.
TEST_F(ImportLayerTest, SquarePortraitAndNoCallback) {
    writePhoto(dir.file("square.png"), 800, 800);
    ImportLayer* layer = pick(dir.file("square.png"));
    ASSERT_NE(layer, nullptr);
    auto* photo = layer->getLayout()->getSubSprite("clipPicSp");
    // Scaled to 768 x 768 the photo just covers the square, so there is no room to move on either
    // axis.
    drag(kPhoto, {kPhoto.x + 200, kPhoto.y + 200}, 0.3f);
    EXPECT_EQ(photo->getPosition(), kPhoto);
    EXPECT_FLOAT_EQ(photo->getScale(), 768.0f / 800.0f);
    // Replaces the callback set by pick. Listing the name depends on having one, while writing the
    // files does not, hence four files and an empty list.
    layer->setGotPictureCallBack({});
    convertWithDefaults(layer);
    EXPECT_EQ(filesOnDisk(1), 4);
    EXPECT_EQ(imports(), "");
    // The first overlay has to be gone before the next one opens on the same scene.
    wait(1.0f);

    writePhoto(dir.file("portrait.png"), 600, 1000);
    layer = pick(dir.file("portrait.png"));
    ASSERT_NE(layer, nullptr);
    photo = layer->getLayout()->getSubSprite("clipPicSp");
    drag(kPhoto, {kPhoto.x + 300, kPhoto.y + 1000}, 0.3f);
    // The photo is 1000 x 768 / 600 = 1280 tall, so it can move (1280 - 768) / 2 = 256 up or down.
    // The drag of 1000 is held there.
    const float limit = (1000 * 768.0f / 600 - 768) / 2;
    EXPECT_FLOAT_EQ(photo->getPosition().x, kPhoto.x);
    EXPECT_FLOAT_EQ(photo->getPosition().y, kPhoto.y + limit);
    // The crop's y counts from the top of the photo, so its largest value is 1000 - 600 = 400.
    EXPECT_EQ(layer->getCropRect().y, 400);  // moved up: the bottom of the photo is under the square
}

// The slider's value stays within its ends, and the preview is redrawn only when the rounded value changes.
TEST_F(ImportLayerTest, SliderKeepsItsRangeAndThePreviewFollowsRoundedValues) {
    writePhoto(dir.file("photo.png"), 800, 800);
    ImportLayer* layer = pick(dir.file("photo.png"));
    ASSERT_NE(layer, nullptr);
    tap(kNext.x, kNext.y);
    wait(0.7f);
    HorizontalSlider* slider = layer->getSlider();
    ASSERT_NE(slider, nullptr);
    // Values outside 30 to 80 are pulled to the nearer end. The percentage is the place between
    // the ends: 55 gives (55 - 30) / 50 = 50 percent, which puts the thumb at 240 on the 480 bar.
    const struct {
        float set;
        float value;
        float percentage;
    } cases[] = {{10, 30, 0}, {30, 30, 0}, {55, 55, 50}, {80, 80, 100}, {100, 80, 100}};
    for (const auto& c : cases) {
        slider->setSliderValue(c.set);
        EXPECT_FLOAT_EQ(slider->getSliderValue(), c.value) << c.set;
        EXPECT_FLOAT_EQ(slider->getPercentage(), c.percentage) << c.set;
        EXPECT_FLOAT_EQ(slider->getThumb()->getPosition().x, c.percentage / 100 * 480) << c.set;
    }
    slider->setSliderValue(50.0f);
    // Brings the preview up to 50 cells before the count is taken, so a redraw still due from the
    // values set above is not counted later.
    layer->onDiffcultySliderUpdate();
    const int redraws = layer->getPreviewCount();
    // Rounds to 50 again, so the preview must stay as it is.
    slider->setSliderValue(50.4f);
    wait(0.6f);  // the timer runs too
    EXPECT_EQ(layer->getPreviewCount(), redraws);
    EXPECT_EQ(layer->getCellsAcross(), 50);
    slider->setSliderValue(30.0f);
    wait(0.6f);
    // Exactly one more: further timer runs find the rounded value unchanged.
    EXPECT_EQ(layer->getPreviewCount(), redraws + 1);
    EXPECT_EQ(layer->getCellsAcross(), 30);
    EXPECT_FLOAT_EQ(layer->getMosaicSprite()->getMosaic(), 768.0f / 30);
}

TEST_F(ImportLayerTest, BothLayoutsHaveEveryNodeTheOverlayLooksUp) {
    for (const char* file : {"game/json/importPic.json", "game/json/importPicPad.json"}) {
        SCOPED_TRACE(file);
        testsupport::LogCapture log;
        engine::RefPtr<framework::KZLayerJson> layout = framework::KZLayerJson::create(file);
        ASSERT_TRUE(layout);
        for (const char* name :
             {"clipPicLayer", "clipPicSp", "clipDrawZone", "clipCancelBtn", "clipNextBtn", "difficultyPicLayer",
              "difficultyPicSp", "slidePos", "difficultyCancelBtn", "difficultyNextBtn"}) {
            // An EXPECT and not an ASSERT, so one run reports all missing names in both layouts.
            EXPECT_NE(layout->getSubNode(name), nullptr) << name;
        }
        EXPECT_NE(layout->getSubLayer("clipPicLayer"), nullptr);
        EXPECT_NE(layout->getSubSprite("clipPicSp"), nullptr);
        EXPECT_NE(layout->getSubButton("clipNextBtn"), nullptr);
        EXPECT_EQ(layout->getSubNode("difficultyPicSp")->getTag(), ImportLayer::kHolderTag);
        // The overlay starts on the crop page, so the difficulty page has to be hidden in the
        // layout itself.
        EXPECT_FALSE(layout->getSubNode("difficultyPicLayer")->isVisible());
        // The scales and drag limits in the tests above are worked out from this 768 square.
        EXPECT_EQ(layout->getSubNode("clipDrawZone")->getContentSize(), engine::Size(768, 768));
    }
}

TEST(ImportLayerSizesTest, PreviewSideAndPadLayout) {
    // The side is the cell count times a whole number of pixels, the one nearest to 768 / cells:
    // 25.6 becomes 26 and gives 780, 15.36 becomes 15 and gives 750, 9.6 becomes 10 and gives 800.
    EXPECT_EQ(ImportLayer::previewSide(30), 780);
    EXPECT_EQ(ImportLayer::previewSide(50), 750);
    EXPECT_EQ(ImportLayer::previewSide(80), 800);
    // The pad layout is for shapes near 3:4. A width to height ratio of 0.755 still counts as one,
    // while 0.77 and the tall 768 x 1663 take the other layout.
    EXPECT_EQ(ImportLayer::layoutFile({768, 1024}), "game/json/importPicPad.json");
    EXPECT_EQ(ImportLayer::layoutFile({768, 1663}), "game/json/importPic.json");
    EXPECT_EQ(ImportLayer::layoutFile({755, 1000}), "game/json/importPicPad.json");
    EXPECT_EQ(ImportLayer::layoutFile({770, 1000}), "game/json/importPic.json");
}

}  // namespace
