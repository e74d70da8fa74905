// Whole sessions of the game process: each test plays scripts through the real window layer and input path, runs
// the executable again on the same player folder as a restart would, and checks the saved settings and files and
// the screenshots.
//
// Script points are design points of the 768 x 1663 window from its bottom-left corner. The places below were read
// off the layouts (dialogs of 680 x 1000 centred on the window) and off the screens the game draws.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ShellRun.h"
#include "data/GameSaveData.h"
#include "engine/platform/Image.h"
#include "engine/platform/SettingsStore.h"
#include "framework/utils/KZUtils.h"
#include "model/PixelMap.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using engine::Vec2;
using shelltest::Pixel;
using shelltest::pixelAt;

// The gallery, a second after the splash time.
constexpr const char* kToGallery = "wait 3.5\n";
// Two shipped pictures, opened with --picture as the main scene shows: the first rows of the gallery change with
// the release schedule, and the points where the scripts colour are this picture's.
const std::string kPicture = "Animals/pic_01";
const std::string kOtherPicture = "Food/pic_02";
// The picture has come in, and the tutorial of a first start, when it comes, is up.
constexpr const char* kPictureOpened = "wait 6\n";
// The foot bar's works tab, and the first tile of the works grid.
constexpr const char* kWorksTab = "tap 384 143\n";
constexpr const char* kFirstWork = "tap 200 1267\n";
const Vec2 kFirstWorkFrame{46, 1267};  // on the left edge of that tile's frame

// The colouring screen: its header buttons, the second pen of the strip, and a point of the board left of where the
// dialogs sit (on the board once it has zoomed in).
const Vec2 kGameBack{70, 1473};
const Vec2 kGameShare{698, 1473};
const Vec2 kSecondPen{390, 201};
const Vec2 kBoardEdge{20, 800};
// Zoomed in about the middle of the board, a held drag along one row colours the cells of the selected number.
constexpr const char* kZoomAndColour =
    "pinch 384 863 2.2 0.6\n"
    "wait 0.5\n"
    "press 200 863\n"
    "wait 0.4\n"
    "move 230 863\n"
    "move 330 863\n"
    "move 430 863\n"
    "move 530 863\n"
    "move 600 863\n"
    "release 600 863\n"
    "wait 0.6\n";
// Fingers closing by 180 points shrink the board by about a third; twice is below the whole view, which it snaps
// back to.
constexpr const char* kZoomOut = "pinch 384 863 0.1 0.4\npinch 384 863 0.1 0.4\nwait 1\n";

// The dialogs: 680 x 1000 with their bottom-left corner at (44, 331.5).
constexpr float kDialogLeft = 44, kDialogBottom = 331.5f, kDialogWidth = 680, kDialogHeight = 1000;
// A point of the window the dialogs leave uncovered: white page, grey under a dialog's mask.
const Vec2 kUnderMask{384, 280};
// The tutorial: a tap on the page turns it; the dots of the four pages; OK on the last page (and a point of its
// green beside the white tick); the close button.
const Vec2 kTutorialPage{384, 971.5f};
const Vec2 kTutorialOk{384, 407.5f};
const Vec2 kTutorialOkGreen{356, 407.5f};
constexpr const char* kCloseTutorial = "tap 104 1271.5\nwait 1\n";
Vec2 tutorialDot(int page) {
    return {kDialogLeft + 274 + 44.0f * static_cast<float>(page - 1), kDialogBottom + 160};
}
// The detail dialog: start again and delete, and the foot pair (share and continue, or yes and no).
const Vec2 kDetailClear{244, 591.5f}, kDetailDelete{524, 591.5f};
const Vec2 kDetailShare{244, 441.5f}, kDetailContinue{524, 441.5f};
const Vec2 kDetailYes = kDetailShare;
// The share screen: its share button, and its back button.
const Vec2 kShareScreenShare{384, 451};
const Vec2 kShareScreenBack{70, 1493};

std::string tap(const Vec2& p) {
    return "tap " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
}

bool isGrey(const Pixel& p) {
    return p.r < 200 && std::abs(p.r - p.g) < 12 && std::abs(p.g - p.b) < 12;
}
bool isWhite(const Pixel& p) {
    return p.r > 240 && p.g > 240 && p.b > 240;
}
bool isOrange(const Pixel& p) {
    return p.r > 200 && p.g < 170 && p.b < 130;
}
bool isGreen(const Pixel& p) {
    return p.g > p.r + 40 && p.g > p.b + 20;
}
bool samePixel(const Pixel& a, const Pixel& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

std::vector<std::string> splitList(const std::string& list) {
    return list.empty() ? std::vector<std::string>{} : framework::KZUtils::split(list, ':');
}

/// The player's progress as a new run would read it: the picture lists, the keys of every listed picture, and every
/// file of the player's folder (the settings store and the reminders left out: a start rewrites those).
struct Progress {
    std::string works, imports, started, done;
    int doneCount = 0;
    std::map<std::string, std::string> pictureKeys;
    std::map<std::string, std::string> files;  // path below the folder -> content
    bool operator==(const Progress&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Progress& p) {
    out << "works=" << p.works << " imports=" << p.imports << " started=" << p.started << " done=" << p.done
        << " doneCount=" << p.doneCount;
    for (const auto& [name, keys] : p.pictureKeys) {
        out << "\n  " << name << ": " << keys;
    }
    for (const auto& [path, content] : p.files) {
        out << "\n  " << path << " (" << content.size() << " bytes)";
    }
    return out;
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stand-ins for the desktop's programs: what the game hands them is logged, nothing opens.
        fs::create_directories(dir_.file("bin"));
        for (const char* program : {"xdg-open", "notify-send"}) {
            const std::string path = dir_.file(std::string("bin/") + program);
            testsupport::writeFile(
                path, std::string("#!/bin/sh\necho \"$@\" >> ") + shelltest::quote(dir_.file(program)) + ".log\n");
            fs::permissions(path, fs::perms::owner_all);
        }
        fs::create_directories(dir_.file("home/.config"));
        fs::create_directories(dir_.file("tmp"));
        const char* keep = std::getenv("PIXELART_SESSION_SHOTS");
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        shots_ =
            (keep != nullptr && *keep != '\0' ? std::string(keep) + "/" : dir_.file("shots/")) + test->name() + "/";
    }

    std::string data() const { return dir_.file("data/"); }
    std::string home() const { return dir_.file("home/"); }
    std::string shotsOf(const std::string& run) const { return shots_ + run + "/"; }

    /// One run of the game on the player's folder, playing the script, with the picture opened at start when one
    /// is named; its screenshots go to shotsOf(run).
    void play(const std::string& run, const std::string& script, const std::string& picture = "") {
        SCOPED_TRACE(run);
        const std::string file = dir_.file(run + ".txt");
        testsupport::writeFile(file, script + "quit\n");
        const char* path = std::getenv("PATH");
        std::vector<std::string> args = {
            "--headless", "--size", shelltest::kFrameText, "--script", file, "--shots", shotsOf(run), "--data", data()};
        if (!picture.empty()) {
            args.insert(args.end(), {"--picture", picture});
        }
        const shelltest::ShellRun r =
            shelltest::runShell(args, dir_,
                                {{"PATH", dir_.file("bin") + ":" + (path != nullptr ? path : "/usr/bin:/bin")},
                                 {"HOME", dir_.file("home")},
                                 {"XDG_CONFIG_HOME", home() + ".config"},
                                 {"TMPDIR", dir_.file("tmp")}});
        ASSERT_EQ(r.code, 0) << r.err;
        // The run's private temporary folder (the share image goes there) is gone with the run. (The sound
        // system's client may leave a folder of its own.)
        for (const auto& left : fs::directory_iterator(dir_.file("tmp"))) {
            EXPECT_NE(left.path().filename().string().rfind("pixelart-", 0), 0u) << "left behind: " << left.path();
        }
    }

    /// A screenshot of a run; an empty image (and a failure) when it cannot be read.
    engine::Image shot(const std::string& run, const std::string& name) const {
        engine::Image image;
        EXPECT_TRUE(shelltest::loadShot(shotsOf(run) + name, image)) << run << "/" << name;
        return image;
    }

    Progress progress() const {
        Progress p;
        EXPECT_TRUE(engine::SettingsStore::openInstanceAt(data() + "settings.sqlite"));
        data::GameSaveData::destroyInstance();
        auto* settings = engine::SettingsStore::getInstance();
        auto* saves = data::GameSaveData::getInstance();
        p.works = settings->getStringForKey(data::GameSaveData::kWorksName);
        p.imports = settings->getStringForKey(data::GameSaveData::kImportsName);
        p.started = settings->getStringForKey(data::GameSaveData::kWorksStartName);
        p.done = settings->getStringForKey(data::GameSaveData::kWorksDoneName);
        p.doneCount = settings->getIntegerForKey("worksDoneCount");
        for (const std::string& name : splitList(p.started)) {
            p.pictureKeys[name] = std::string("done=") + (saves->getWorkDoneForKey(name) ? "1" : "0") +
                                  " time=" + saves->getWorkPlayTime(name) + " count=" + saves->getWorkPlayCount(name) +
                                  " first=" + (saves->getWorkFirstCompleteForKey(name) ? "1" : "0") +
                                  " ad=" + (saves->getWorkAdShownForKey(name) ? "1" : "0");
        }
        data::GameSaveData::destroyInstance();
        engine::SettingsStore::destroyInstance();
        for (const auto& entry : fs::recursive_directory_iterator(data())) {
            const std::string relative = fs::relative(entry.path(), data()).string();
            if (entry.is_regular_file() && relative.rfind("settings.sqlite", 0) != 0 &&
                relative != "notifications.txt") {
                p.files[relative] = testsupport::readFile(entry.path().string());
            }
        }
        return p;
    }
    bool tutorialSeen() const {
        EXPECT_TRUE(engine::SettingsStore::openInstanceAt(data() + "settings.sqlite"));
        const bool seen = engine::SettingsStore::getInstance()->getBoolForKey("popedTutorialDialog", false);
        engine::SettingsStore::destroyInstance();
        return seen;
    }

    std::string statePath(const std::string& name) const { return data() + "pictureData/" + name + ".qm2"; }
    std::string thumbnailPath(const std::string& name) const { return data() + "picture/" + name + ".png"; }
    /// The saved colouring state of the picture, or null.
    std::unique_ptr<model::PixelMap> state(const std::string& name) const {
        const std::string text = testsupport::readFile(statePath(name));
        return text.empty() ? nullptr : model::PixelMap::deserialize(text, statePath(name));
    }
    int colouredCells(const std::string& name) const {
        auto map = state(name);
        return map ? map->getColoredPixelCount() : -1;
    }
    /// What the stand-in for the program was given. The game starts it without waiting for it, so it may still be
    /// on its way when the game has ended: up to 10 s are given for its line.
    std::string log(const char* program) const {
        const std::string file = dir_.file(std::string(program) + ".log");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(file) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::string text = testsupport::readFile(file);
        while ((text.empty() || text.back() != '\n') && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            text = testsupport::readFile(file);
        }
        return text;
    }

    testsupport::TempDir dir_;
    std::string shots_;
};

// A first start: the tutorial comes over the first picture and takes every touch (the board, the pen strip and the
// screen's back button do nothing); taps on it turn its four pages, the last one brings the OK button, and OK closes
// it. Then the board takes touches, and after a restart neither another picture nor the same one shows it again.
TEST_F(SessionTest, FirstStartTutorialBlocksTouchesIsPagedThroughAndNeverShowsAgain) {
    std::string script = std::string(kPictureOpened) + "screenshot page1.png\n" + tap(kBoardEdge) + "wait 0.1\n" +
                         tap(kSecondPen) + "wait 0.1\n" + tap(kGameBack) + "wait 0.6\nscreenshot blocked.png\n";
    for (int page = 2; page <= 4; ++page) {
        script += tap(kTutorialPage) + "wait 0.9\nscreenshot page" + std::to_string(page) + ".png\n";
    }
    // OK; then the same tap as above zooms the board in, and once more colours the cell under it.
    script += tap(kTutorialOk) + "wait 1.2\nscreenshot closed.png\n" + tap(kBoardEdge) + "wait 0.6\n" +
              tap(kBoardEdge) + "wait 0.6\nscreenshot coloured.png\nkey back\nwait 1\n";
    ASSERT_NO_FATAL_FAILURE(play("first", script, kPicture));

    const engine::Image page1 = shot("first", "page1.png"), blocked = shot("first", "blocked.png");
    ASSERT_GT(page1.getWidth(), 0);
    ASSERT_GT(blocked.getWidth(), 0);
    EXPECT_TRUE(isGrey(pixelAt(page1, kUnderMask))) << "the tutorial's mask covers the screen";
    // Around the dialog (board, pen strip, header buttons) nothing changed: no zoom, no pen, no going back.
    int compared = 0, changed = 0;
    for (float y = 4; y < 1663; y += 12) {
        for (float x = 4; x < 768; x += 12) {
            const bool inDialog = x > kDialogLeft - 6 && x < kDialogLeft + kDialogWidth + 6 && y > kDialogBottom - 6 &&
                                  y < kDialogBottom + kDialogHeight + 6;
            if (!inDialog) {
                ++compared;
                changed += samePixel(pixelAt(page1, {x, y}), pixelAt(blocked, {x, y})) ? 0 : 1;
            }
        }
    }
    EXPECT_GT(compared, 3000);
    EXPECT_EQ(changed, 0) << "touches went past the tutorial";

    // Page by page: the dot of the page lights up, the OK button shows on the last page only.
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const engine::Image image = page == 1 ? page1 : shot("first", "page" + std::to_string(page) + ".png");
        ASSERT_GT(image.getWidth(), 0);
        for (int dot = 1; dot <= 4; ++dot) {
            EXPECT_EQ(isOrange(pixelAt(image, tutorialDot(dot))), dot == page) << "dot " << dot;
        }
        EXPECT_EQ(isGreen(pixelAt(image, kTutorialOkGreen)), page == 4);
    }
    EXPECT_TRUE(samePixel(pixelAt(blocked, tutorialDot(1)), pixelAt(page1, tutorialDot(1))));

    const engine::Image closed = shot("first", "closed.png"), coloured = shot("first", "coloured.png");
    ASSERT_GT(closed.getWidth(), 0);
    ASSERT_GT(coloured.getWidth(), 0);
    EXPECT_TRUE(isWhite(pixelAt(closed, kUnderMask))) << "the mask went with the tutorial";
    EXPECT_TRUE(tutorialSeen());

    const Progress first = progress();
    EXPECT_EQ(first.started, kPicture);
    EXPECT_EQ(first.works, kPicture);
    // The blocked tap coloured nothing; after the tutorial the board zoomed in on the first tap and the second
    // coloured the one cell under the finger, in its colour.
    auto map = state(kPicture);
    ASSERT_TRUE(map) << first;
    EXPECT_EQ(map->getColoredPixelCount(), 1);
    model::Tintel cellColour;
    for (const auto& [pos, info] : map->getPixelStatusMap()) {
        if (info.isColored()) {
            cellColour = info.color;
        }
    }
    const Pixel under = pixelAt(coloured, kBoardEdge);
    EXPECT_NEAR(under.r, cellColour.r, 2);
    EXPECT_NEAR(under.g, cellColour.g, 2);
    EXPECT_NEAR(under.b, cellColour.b, 2);

    // A restart: another picture opens straight onto the board, which takes the tap (and zooms in); the first
    // picture again, from the works tab through its detail dialog, opens without the tutorial as well.
    ASSERT_NO_FATAL_FAILURE(play("again",
                                 std::string(kPictureOpened) + "screenshot other.png\n" + tap(kBoardEdge) +
                                     "wait 0.6\nscreenshot other-tapped.png\nkey back\nwait 1\n" + kWorksTab +
                                     "wait 1\n" + kFirstWork + "wait 1.5\n" + tap(kDetailContinue) +
                                     "wait 2.5\nscreenshot first.png\nkey back\nwait 1\n",
                                 kOtherPicture));
    const engine::Image other = shot("again", "other.png"), tapped = shot("again", "other-tapped.png"),
                        firstAgain = shot("again", "first.png");
    ASSERT_GT(other.getWidth(), 0);
    ASSERT_GT(tapped.getWidth(), 0);
    ASSERT_GT(firstAgain.getWidth(), 0);
    for (const engine::Image* image : {&other, &firstAgain}) {
        EXPECT_TRUE(isWhite(pixelAt(*image, kUnderMask))) << "no tutorial";
        EXPECT_FALSE(isOrange(pixelAt(*image, tutorialDot(1))));
    }
    int zoomed = 0;
    for (float y = 400; y < 1300; y += 20) {
        for (float x = 100; x < 700; x += 20) {
            zoomed += samePixel(pixelAt(other, {x, y}), pixelAt(tapped, {x, y})) ? 0 : 1;
        }
    }
    EXPECT_GT(zoomed, 100) << "the tap on the board after the restart zooms it in";
    const Progress again = progress();
    EXPECT_EQ(again.started, kPicture + ":" + kOtherPicture) << again;
    EXPECT_EQ(colouredCells(kPicture), 1);
}

// A work is started again from its detail dialog, after the confirmation, and comes back blank; coloured anew and
// then deleted after its confirmation, it leaves the works list and the player's folder. A restart finds everything
// exactly as it was left.
TEST_F(SessionTest, StartAgainAndDeleteFromTheDetailDialogLastAcrossRestarts) {
    ASSERT_NO_FATAL_FAILURE(play("colour",
                                 std::string(kPictureOpened) + kCloseTutorial + kZoomAndColour +
                                     "key back\nwait 1.5\n" + kWorksTab + "wait 1\nscreenshot works.png\n",
                                 kPicture));
    const Progress coloured = progress();
    const std::string& name = kPicture;
    ASSERT_EQ(coloured.works, name) << coloured;
    const int cells = colouredCells(name);
    EXPECT_GE(cells, 3);
    ASSERT_EQ(coloured.files.count("picture/" + name + ".png"), 1u) << coloured;
    const engine::Image works = shot("colour", "works.png");
    ASSERT_GT(works.getWidth(), 0);
    EXPECT_TRUE(isOrange(pixelAt(works, kFirstWorkFrame))) << "the works grid shows the work";

    // Start again: the dialog, its confirmation, yes; the picture opens blank, and one cell is coloured.
    ASSERT_NO_FATAL_FAILURE(play("restart", std::string(kToGallery) + kWorksTab + "wait 1\n" + kFirstWork +
                                                "wait 1.5\nscreenshot detail.png\n" + tap(kDetailClear) +
                                                "wait 1.2\nscreenshot confirm.png\n" + tap(kDetailYes) +
                                                "wait 2\nscreenshot blank.png\n" + tap(kBoardEdge) + "wait 0.6\n" +
                                                tap(kBoardEdge) + "wait 0.6\nkey back\nwait 1.5\n"));
    const engine::Image detail = shot("restart", "detail.png"), confirm = shot("restart", "confirm.png");
    ASSERT_GT(detail.getWidth(), 0);
    ASSERT_GT(confirm.getWidth(), 0);
    EXPECT_TRUE(isGrey(pixelAt(detail, kUnderMask))) << "the detail dialog is up";
    EXPECT_TRUE(isOrange(pixelAt(detail, kDetailShare)));
    EXPECT_TRUE(isGreen(pixelAt(confirm, kDetailYes))) << "the confirmation's yes button";
    const Progress restarted = progress();
    EXPECT_EQ(restarted.works, name);
    EXPECT_EQ(colouredCells(name), 1) << "the old colouring went with the start again";
    EXPECT_NE(restarted.files.at("picture/" + name + ".png"), coloured.files.at("picture/" + name + ".png"))
        << "a new thumbnail";

    // Delete: the dialog, its confirmation, yes.
    ASSERT_NO_FATAL_FAILURE(play(
        "delete", std::string(kToGallery) + kWorksTab + "wait 1\n" + kFirstWork + "wait 1.5\n" + tap(kDetailDelete) +
                      "wait 1.2\nscreenshot confirm.png\n" + tap(kDetailYes) + "wait 1.5\nscreenshot works.png\n"));
    const engine::Image confirmDelete = shot("delete", "confirm.png"), afterDelete = shot("delete", "works.png");
    ASSERT_GT(confirmDelete.getWidth(), 0);
    ASSERT_GT(afterDelete.getWidth(), 0);
    EXPECT_TRUE(isGreen(pixelAt(confirmDelete, kDetailYes)));
    EXPECT_TRUE(isWhite(pixelAt(afterDelete, kUnderMask))) << "the dialog closed";
    EXPECT_TRUE(isWhite(pixelAt(afterDelete, kFirstWorkFrame))) << "the works grid is empty";
    const Progress left = progress();
    EXPECT_EQ(left.works, "");
    EXPECT_EQ(left.started, name) << "the started list keeps it";
    EXPECT_EQ(left.pictureKeys.at(name).rfind("done=0 time=0 count=0", 0), 0u) << left;
    EXPECT_FALSE(fs::exists(statePath(name)));
    EXPECT_FALSE(fs::exists(thumbnailPath(name)));

    // A restart changes nothing: the works tab is empty, its first place opens nothing.
    ASSERT_NO_FATAL_FAILURE(play("later", std::string(kToGallery) + kWorksTab + "wait 1\nscreenshot works.png\n" +
                                              kFirstWork + "wait 1.5\nscreenshot tapped.png\n"));
    const engine::Image later = shot("later", "works.png"), tapped = shot("later", "tapped.png");
    ASSERT_GT(later.getWidth(), 0);
    ASSERT_GT(tapped.getWidth(), 0);
    EXPECT_TRUE(isWhite(pixelAt(later, kFirstWorkFrame)));
    EXPECT_TRUE(isWhite(pixelAt(tapped, kUnderMask))) << "no dialog for a deleted work";
    EXPECT_EQ(progress(), left);
}

// A desktop player ends the game by closing its window, often in the middle of a picture: the colouring is kept as
// if the game had gone to the background, and the next start lists the work with its thumbnail.
TEST_F(SessionTest, ClosingTheGameWhileColouringKeepsTheColouring) {
    ASSERT_NO_FATAL_FAILURE(play("colour", std::string(kPictureOpened) + kCloseTutorial + kZoomAndColour, kPicture));
    const Progress closed = progress();
    const std::string& name = kPicture;
    ASSERT_EQ(closed.works, name) << closed;
    EXPECT_GE(colouredCells(name), 3);
    EXPECT_TRUE(fs::exists(thumbnailPath(name)));

    ASSERT_NO_FATAL_FAILURE(play("later", std::string(kToGallery) + kWorksTab + "wait 1\nscreenshot works.png\n"));
    const engine::Image works = shot("later", "works.png");
    ASSERT_GT(works.getWidth(), 0);
    EXPECT_TRUE(isOrange(pixelAt(works, kFirstWorkFrame)));
    EXPECT_EQ(progress(), closed);
}

// Share from the colouring screen: the share screen shows the picture, and its share button hands the desktop an
// image that lands in the player's pictures folder (as the desktop's user-dirs file names it) and is opened. The
// image decodes and shows the picture cell by cell: coloured cells in their colour, the rest in their grey.
TEST_F(SessionTest, ShareHandsTheDesktopAnImageOfThePicture) {
    testsupport::writeFile(home() + ".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    ASSERT_NO_FATAL_FAILURE(play("share",
                                 std::string(kPictureOpened) + kCloseTutorial + kZoomAndColour + kZoomOut +
                                     tap(kGameShare) + "wait 1\nscreenshot share.png\n" + tap(kShareScreenShare) +
                                     "wait 1\n" + tap(kShareScreenBack) +
                                     "wait 1\nscreenshot back.png\nkey back\nwait 1.5\n",
                                 kPicture));
    const Progress saved = progress();
    EXPECT_EQ(saved.works, kPicture);
    auto map = state(kPicture);
    ASSERT_TRUE(map) << saved;
    ASSERT_GE(map->getColoredPixelCount(), 3);

    std::vector<std::string> shared;
    const std::string folder = home() + "Bilder/PixelArt";
    if (fs::is_directory(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            shared.push_back(entry.path().string());
        }
    }
    ASSERT_EQ(shared.size(), 1u) << "one image in " << folder;
    EXPECT_EQ(fs::path(shared[0]).extension(), ".png");
    EXPECT_EQ(log("xdg-open"), shared[0] + "\n") << "the shared image is opened";

    engine::Image image;
    ASSERT_TRUE(image.initWithImageFile(shared[0])) << shared[0];
    const int width = map->getImageWidth(), height = map->getImageHeight();
    const float cell = static_cast<float>(image.getWidth()) / static_cast<float>(width);
    ASSERT_GE(cell, 2.0f);
    EXPECT_NEAR(static_cast<float>(image.getHeight()), cell * static_cast<float>(height), 2.0f);
    int checked = 0, colouredSeen = 0;
    std::vector<std::string> wrong;
    for (const auto& [pos, info] : map->getPixelStatusMap()) {
        const int x = static_cast<int>((static_cast<float>(pos.x) + 0.5f) * cell);
        const int y = static_cast<int>((static_cast<float>(height - 1 - pos.y) + 0.5f) * cell);  // rows from the top
        const uint8_t* p = image.getData() + (static_cast<size_t>(y) * image.getWidth() + x) * image.getBytesPerPixel();
        const model::Tintel want = info.isColored() ? info.color : info.color.toGreyScale();
        if (std::abs(p[0] - want.r) > 3 || std::abs(p[1] - want.g) > 3 || std::abs(p[2] - want.b) > 3) {
            wrong.push_back(std::to_string(pos.x) + "," + std::to_string(pos.y));
        }
        ++checked;
        colouredSeen += info.isColored() ? 1 : 0;
    }
    EXPECT_EQ(checked, map->getPixelCount());
    EXPECT_EQ(colouredSeen, map->getColoredPixelCount());
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " cells differ, the first at " << (wrong.empty() ? "" : wrong[0]);

    // The share screen showed the picture; back on the colouring screen the share button is there again.
    const engine::Image screen = shot("share", "share.png"), back = shot("share", "back.png");
    ASSERT_GT(screen.getWidth(), 0);
    ASSERT_GT(back.getWidth(), 0);
    EXPECT_TRUE(isOrange(pixelAt(screen, kShareScreenShare)));
    EXPECT_TRUE(isOrange(pixelAt(back, kGameShare)));
}

}  // namespace
