#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "PixelArtApp.h"
#include "ShellRun.h"
#include "engine/app/AppRunner.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/scene/Node.h"
#include "model/PixelMap.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using engine::Color3B;
using engine::Vec2;
using pixelart::ShowcaseLayout;
using shelltest::kFrame;
using shelltest::kFrameText;
using shelltest::loadShot;
using shelltest::Pixel;
using shelltest::pixelAt;
using shelltest::runShell;
using shelltest::ShellRun;
using testsupport::TempDir;

namespace {

/// The app with a per-frame probe that records every dt the director hands out.
class ProbedApp : public pixelart::PixelArtApp {
public:
    ProbedApp() { setShowcaseMode(true); }
    bool applicationDidFinishLaunching() override {
        if (!PixelArtApp::applicationDidFinishLaunching()) {
            return false;
        }
        probe_ = engine::Node::create();
        engine::Director::getInstance()->getScheduler().scheduleUpdate(probe_.get(), 0, false,
                                                                       [this](float dt) { dts.push_back(dt); });
        return true;
    }
    void applicationWillTerminate() override {
        ++terminations;
        PixelArtApp::applicationWillTerminate();
    }
    std::vector<float> dts;
    int terminations = 0;

private:
    engine::RefPtr<engine::Node> probe_;
};

}  // namespace

// The whole shell in process: a script taps a cell, presses back, goes to the background and back, and the
// screenshots show the cell in its palette colour where it was grey before.
TEST(Shell, ScriptedSessionColoursTheTappedCell) {
    TempDir dir;
    const int column = 16, row = 20;
    const Vec2 centre = ShowcaseLayout::cellCentre(column, row);
    // A point inside the cell but clear of its number.
    const Vec2 corner = centre + Vec2(-ShowcaseLayout::kCellSize * 0.35f, ShowcaseLayout::kCellSize * 0.35f);
    testsupport::writeFile(dir.file("session.txt"),
                           "wait 3 frames\n"
                           "screenshot before.png\n"
                           "tap " +
                               std::to_string(centre.x) + " " + std::to_string(centre.y) +
                               "\n"
                               "wait 1 frames\n"
                               "screenshot after.png\n"
                               "key back\n"
                               "background\n"
                               "wait 10 frames\n"
                               "foreground\n"
                               "wait 0.5\n"
                               "screenshot later.png\n");
    engine::AppOptions options;
    options.headless = true;
    options.scriptFile = dir.file("session.txt");
    options.shotsDir = dir.file("shots");
    options.frameSize = kFrame;
    ProbedApp app;
    const engine::AppRunResult result = engine::runApp(options, pixelart::PixelArtApp::identity(), app, "");
    ASSERT_EQ(result.exitCode, 0);
    ASSERT_EQ(result.screenshots.size(), 3u);

    ASSERT_NE(app.getShowcase(), nullptr);
    EXPECT_EQ(app.getShowcase()->getColouredCount(), 1);
    const auto* cell = app.getShowcase()->cellAt(column, row);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->used);
    EXPECT_TRUE(cell->coloured);
    EXPECT_EQ(app.getBackKeyCount(), 1);
    EXPECT_EQ(app.getBackgroundCount(), 1);
    EXPECT_EQ(app.getForegroundCount(), 1);

    engine::Image before, after, later;
    ASSERT_TRUE(loadShot(dir.file("shots/before.png"), before));
    ASSERT_TRUE(loadShot(dir.file("shots/after.png"), after));
    ASSERT_TRUE(loadShot(dir.file("shots/later.png"), later));
    const Pixel grey = pixelAt(before, corner);
    EXPECT_EQ(grey.r, cell->grey.r);
    EXPECT_EQ(grey.g, cell->grey.g);
    EXPECT_EQ(grey.b, cell->grey.b);
    for (const engine::Image* shot : {&after, &later}) {
        const Pixel coloured = pixelAt(*shot, corner);
        EXPECT_NEAR(coloured.r, cell->color.r, 1);
        EXPECT_NEAR(coloured.g, cell->color.g, 1);
        EXPECT_NEAR(coloured.b, cell->color.b, 1);
    }
    // A neighbouring cell and the page around the board are untouched.
    const Vec2 neighbour = ShowcaseLayout::cellCentre(column + 2, row) + (corner - centre);
    const Pixel n0 = pixelAt(before, neighbour), n1 = pixelAt(after, neighbour);
    EXPECT_EQ(n0.r, n1.r);
    EXPECT_EQ(n0.g, n1.g);
    EXPECT_EQ(n0.b, n1.b);
    const Pixel page = pixelAt(after, Vec2(10, 1650));
    EXPECT_GT(page.r, 230);

    // Virtual time: every frame after the first moved exactly one fixed step; the frames in the background
    // (stopped animation) ran nothing.
    ASSERT_FALSE(app.dts.empty());
    EXPECT_EQ(app.dts.front(), 0.0f);
    int steps = 0;
    for (size_t i = 1; i < app.dts.size(); ++i) {
        if (app.dts[i] != 0.0f) {  // the first frame after the animation restarts gets 0
            EXPECT_FLOAT_EQ(app.dts[i], 1.0f / 60) << "frame " << i;
            ++steps;
        }
    }
    // Sent away after the frame of "background", back before the frame ten frames later: nine frames stopped.
    EXPECT_EQ(static_cast<int>(app.dts.size()), result.frames - 9);
    EXPECT_GE(steps, 30);
}

// A run that ends in the foreground tells the app once, before the director goes; one that ends in the background
// does not (the app was sent away already).
TEST(Shell, TheAppIsToldWhenTheRunEndsInTheForeground) {
    struct Case {
        const char* script;
        int terminations;
    };
    const Case cases[] = {
        {"wait 2 frames\nquit\n", 1},
        {"wait 2 frames\n", 1},
        {"background\nwait 2 frames\nquit\n", 0},
        {"background\nwait 2 frames\nforeground\nwait 2 frames\n", 1},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        testsupport::writeFile(dir.file("s.txt"), c.script);
        engine::AppOptions options;
        options.headless = true;
        options.scriptFile = dir.file("s.txt");
        options.frameSize = kFrame;
        ProbedApp app;
        ASSERT_EQ(engine::runApp(options, pixelart::PixelArtApp::identity(), app, "").exitCode, 0);
        EXPECT_EQ(app.terminations, c.terminations);
    }
}

// Frames nobody reads are not filled headless; the frames that are read must come out the same as when every
// frame is drawn.
TEST(Shell, SkippingUnreadFramesGivesTheSamePixels) {
    TempDir dir;
    testsupport::writeFile(dir.file("s.txt"), "wait 0.3\ndrag 100 1000 600 1100 0.4\nwait 0.7\nscreenshot a.png\n");
    std::string shots[2];
    for (int every = 0; every < 2; ++every) {
        engine::AppOptions options;
        options.headless = true;
        options.scriptFile = dir.file("s.txt");
        options.shotsDir = dir.file(every ? "every" : "read");
        options.frameSize = kFrame;
        options.drawEveryFrame = every == 1;
        pixelart::PixelArtApp app;
        app.setShowcaseMode(true);
        const engine::AppRunResult result = engine::runApp(options, pixelart::PixelArtApp::identity(), app, "");
        ASSERT_EQ(result.exitCode, 0);
        ASSERT_EQ(result.screenshots.size(), 1u);
        shots[every] = testsupport::readFile(result.screenshots[0]);
        EXPECT_GT(app.getShowcase()->getColouredCount(), 10);
    }
    ASSERT_FALSE(shots[0].empty());
    EXPECT_TRUE(shots[0] == shots[1]) << "the screenshots differ";
}

// Two fingers on the board zoom it about their centre and colour nothing; the board never uncovers its area.
TEST(Shell, PinchZoomsTheBoardWithoutColouring) {
    TempDir dir;
    testsupport::writeFile(dir.file("s.txt"), "pinch 300 1000 2 0.3\nwait 2 frames\nquit\n");
    engine::AppOptions options;
    options.headless = true;
    options.scriptFile = dir.file("s.txt");
    options.frameSize = kFrame;
    pixelart::PixelArtApp app;
    app.setShowcaseMode(true);
    ASSERT_EQ(engine::runApp(options, pixelart::PixelArtApp::identity(), app, "").exitCode, 0);
    const float zoom = app.getShowcase()->getZoom();
    const Vec2 offset = app.getShowcase()->getBoardOffset();
    EXPECT_NEAR(zoom, 2.0f, 0.02f);
    EXPECT_EQ(app.getShowcase()->getColouredCount(), 0);
    // The board point under the pinch centre stayed under it, and the board still covers its area.
    const Vec2 centre = offset + Vec2(300, 1000) * zoom;
    EXPECT_NEAR(centre.x, 300, 0.5f);
    EXPECT_NEAR(centre.y, 1000, 0.5f);
    const engine::Rect area = pixelart::Showcase::boardArea();
    EXPECT_LE(offset.x + area.getMinX() * zoom, area.getMinX() + 0.01f);
    EXPECT_GE(offset.y + area.getMaxY() * zoom, area.getMaxY() - 0.01f);
}

TEST(Shell, HeadlessWithoutScriptWritesTheDemoShotsAndSaysWhere) {
    TempDir dir;
    const ShellRun r = runShell(
        {"--showcase", "--headless", "--size", kFrameText, "--shots", dir.file("demo"), "--data", dir.file("data")},
        dir);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("4 screenshot(s) written to"), std::string::npos) << r.out;
    for (const char* name :
         {"showcase-start.png", "showcase-coloured.png", "showcase-zoomed.png", "showcase-strip.png"}) {
        engine::Image shot;
        EXPECT_TRUE(loadShot(dir.file(std::string("demo/") + name), shot)) << name;
        EXPECT_NE(r.out.find(name), std::string::npos);
    }
    // The strip scrolled between the two shots: its pixels differ.
    engine::Image a, b;
    ASSERT_TRUE(loadShot(dir.file("demo/showcase-coloured.png"), a));
    ASSERT_TRUE(loadShot(dir.file("demo/showcase-strip.png"), b));
    int differing = 0;
    for (float x = ShowcaseLayout::kStripX + 5; x < ShowcaseLayout::kStripX + ShowcaseLayout::kStripWidth; x += 8) {
        const Vec2 p(x, ShowcaseLayout::kStripY + ShowcaseLayout::kStripHeight / 2);
        const Pixel pa = pixelAt(a, p), pb = pixelAt(b, p);
        differing += (pa.r != pb.r || pa.g != pb.g || pa.b != pb.b) ? 1 : 0;
    }
    EXPECT_GT(differing, 10);
}

// Without --showcase the game starts: the first scene shows the loading spinner, the main scene follows once the
// splash time is over; the demo opens and colours a picture, comes back to the works tab, and sends the game to the
// background and back.
TEST(Shell, TheGameDemoShowsTheSplashThenTheMainScene) {
    TempDir dir;
    const ShellRun r =
        runShell({"--headless", "--size", kFrameText, "--shots", dir.file("demo"), "--data", dir.file("data")}, dir);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("8 screenshot(s) written to"), std::string::npos) << r.out;
    engine::Image splash, main, again;
    ASSERT_TRUE(loadShot(dir.file("demo/game-splash.png"), splash));
    ASSERT_TRUE(loadShot(dir.file("demo/game-main.png"), main));
    ASSERT_TRUE(loadShot(dir.file("demo/game-works-again.png"), again));
    // The spinner sits in the middle of the splash; the main scene is a white page with its text above.
    auto inked = [](const engine::Image& image, float fromY, float toY) {
        int count = 0;
        for (float y = fromY; y < toY; y += 4) {
            for (float x = 200; x < 568; x += 4) {
                const Pixel p = pixelAt(image, Vec2(x, y));
                count += p.r + p.g + p.b < 600 ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_GT(inked(splash, 760, 900), 10);
    EXPECT_GT(inked(main, 1300, 1500), 10);
    EXPECT_EQ(inked(splash, 1300, 1500), 0);
    EXPECT_GT(inked(again, 1300, 1500), 10);
}

// A player folder that exists but cannot be written: the game says so once with what to do and plays on.
TEST(Shell, AFolderThatCannotBeWrittenIsReportedOnceAndTheGameRuns) {
    TempDir dir;
    testsupport::writeFile(dir.file("s.txt"), "wait 3.5\nscreenshot main.png\nquit\n");
    const ShellRun r = runShell({"--headless", "--size", kFrameText, "--script", dir.file("s.txt"), "--shots",
                                 dir.file("shots"), "--data", "/proc/self"},
                                dir);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("1 screenshot(s) written"), std::string::npos) << r.out;
    const size_t first = r.err.find("cannot write in");
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("cannot write in", first + 1), std::string::npos) << "reported once";
    EXPECT_NE(r.err.find("--data DIR"), std::string::npos) << r.err;
}

// A picture the catalogue does not have, or a name that would leave the picture folders, is reported and the
// game stays on its main scene.
TEST(Shell, AnUnknownStartPictureIsReportedAndTheGameRuns) {
    TempDir dir;
    testsupport::writeFile(dir.file("s.txt"), "wait 3.2\nquit\n");
    for (const char* name : {"Nope/pic_99", "../../etc/passwd"}) {
        const ShellRun r = runShell({"--headless", "--size", kFrameText, "--script", dir.file("s.txt"), "--data",
                                     dir.file("data"), "--picture", name},
                                    dir);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.err.find(std::string("there is no picture \"") + name + "\""), std::string::npos) << r.err;
    }
}

TEST(Shell, BadArgumentsAndScriptsAreRefusedWithAReason) {
    TempDir dir;
    testsupport::writeFile(dir.file("bad.txt"), "wait 1\nfly 3 4\n");
    testsupport::writeFile(dir.file("forever.txt"), "wait 2147483647 frames\n");
    testsupport::writeFile(dir.file("ages.txt"), "tap 1 1\nwait 1e30\n");
    testsupport::writeFile(dir.file("plain-file"), "");
    fs::create_directories(dir.file("a-folder"));
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {{"--size", "12x5000"}, 2, "--size"},
        {{"--frobnicate"}, 2, "unknown argument"},
        {{"--script"}, 2, "needs a value"},
        {{"--headless", "--script", dir.file("bad.txt")}, 2, "line 2"},
        {{"--headless", "--script", dir.file("missing.txt")}, 2, "cannot read the script"},
        {{"--language", "klingon"}, 2, "unknown language"},
        {{"--resources", dir.file("nowhere")}, 2, "no folder"},
        {{"--data"}, 2, "needs a value"},
        // Input that used to be taken the wrong way.
        {{"--headless", "--script", "/dev/zero"}, 2, "larger than 1 MiB"},
        {{"--headless", "--script", dir.file("a-folder")}, 2, "is a folder"},
        {{"--headless", "--script", dir.file("forever.txt")}, 2, "line 1: wait needs a frame count"},
        {{"--headless", "--script", dir.file("ages.txt")}, 2, "line 2: wait needs seconds"},
        {{"--size", "4294967312x16"}, 2, "--size"},
        {{"--size", "-16x16"}, 2, "--size"},
        {{"--size", "16x16x16"}, 2, "--size"},
        {{"--headless", "--data", dir.file("plain-file")}, 2, "is not a folder"},
        {{"--headless", "--data", "/proc/self/no-such-folder"}, 2, "cannot make the folder"},
        {{"--picture"}, 2, "--picture needs a value"},
    };
    for (const Case& c : cases) {
        const ShellRun r = runShell(c.args, dir);
        EXPECT_EQ(r.code, c.code) << c.message;
        EXPECT_EQ(r.out.find("screenshot(s) written"), std::string::npos) << "refused runs do not play";
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// The folder the user names is the one used, whatever the environment and the source tree offer.
TEST(Shell, TheResourcesFolderTheUserNamesComesFirst) {
    TempDir chosen;
    fs::create_directories(chosen.file("demo"));
    fs::copy_file(testsupport::resourcesDir() + "demo/astronaut.png", chosen.file("demo/astronaut.png"));
    ::setenv("PIXELART_RESOURCES", testsupport::resourcesDir().c_str(), 0);  // a folder the choice must beat

    engine::AppOptions options;
    options.headless = true;
    options.resourcesDir = chosen.path();
    const engine::AppIdentity id = pixelart::PixelArtApp::identity();
    EXPECT_EQ(engine::findResourcesDir(options, id), chosen.path());

    TempDir scratch;
    testsupport::writeFile(scratch.file("s.txt"), "wait 1 frames\nquit\n");
    options.scriptFile = scratch.file("s.txt");
    options.frameSize = kFrame;
    pixelart::PixelArtApp app;
    app.setShowcaseMode(true);
    ASSERT_EQ(engine::runApp(options, id, app, "").exitCode, 0);
    EXPECT_EQ(engine::FileUtils::getInstance()->fullPathForFilename("demo/astronaut.png"),
              chosen.file("demo/astronaut.png"));
}

// The board harness: a held drag colours cells of the selected (first unfinished) number, and the colouring state
// is in the player's folder when the run ends; a picture that cannot be opened ends the launch with its reason.
TEST(Shell, BoardHarnessColoursByDragAndSavesTheColouringState) {
    TempDir dir;
    testsupport::writeFile(dir.file("drag.txt"),
                           "wait 0.2\n"
                           "tap 384 900\n"
                           "wait 0.5\n"
                           "press 200 900\n"
                           "wait 0.3\n"
                           "move 300 900\n"
                           "move 400 900\n"
                           "release 400 900\n"
                           "wait 0.2\n"
                           "screenshot board.png\n");
    // The run ends before the 2 s autosave is due: the state comes from the save as the harness closes, which
    // must go to the player's folder while it is still known (once it went to a garbage path in the working one).
    auto entries = [] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(fs::current_path())) {
            names.insert(e.path().filename().string());
        }
        return names;
    };
    const std::set<std::string> before = entries();
    const ShellRun r = runShell({"--headless", "--board", "Animals/pic_01", "--script", dir.file("drag.txt"), "--shots",
                                 dir.file("shots"), "--data", dir.file("data")},
                                dir);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(entries(), before);
    EXPECT_TRUE(fs::exists(dir.file("shots/board.png")));
    const std::string state = testsupport::readFile(dir.file("data/pictureData/Animals/pic_01.qm2"));
    auto map = model::PixelMap::deserialize(state, "pic_01.qm2");
    ASSERT_TRUE(map) << r.err;
    EXPECT_GE(map->getColoredPixelCount(), 3);

    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {{"--headless", "--board"}, 2, "--board needs a picture name"},
        {{"--headless", "--board", "Animals/pic_99", "--data", dir.file("data")}, 1, "cannot read the picture"},
        {{"--headless", "--cell-log", dir.file("cells.log")}, 2, "--cell-log needs a file and --board"},
        {{"--headless", "--board", "Animals/pic_01", "--data", dir.file("data"), "--cell-log",
          dir.file("no-folder/cells.log")},
         1,
         "--cell-log: cannot write"},
    };
    for (const Case& c : cases) {
        const ShellRun bad = runShell(c.args, dir);
        EXPECT_EQ(bad.code, c.code) << c.message;
        EXPECT_NE(bad.err.find(c.message), std::string::npos) << bad.err;
    }
}
