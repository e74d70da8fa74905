/*
 * Launches one of three things: the game itself, the engine showcase, or a single picture on the
 * board harness. Launching, going to the background and coming back all ask isDeveloperScene()
 * which kind is running, so the showcase mode and the board picture have to be set before launch
 * and left alone afterwards. The game path installs a platform host and hands over to
 * scenes::AppDelegate; the other two bypass both and drive the director directly.
 */
#include "PixelArtApp.h"

#include <cstdio>

#include "engine/director/Director.h"
#include "engine/director/EventListener.h"
#ifdef __EMSCRIPTEN__
#include "host/WebHost.h"
#else
#include "host/DesktopHost.h"
#endif

#ifndef PIXELART_SOURCE_RESOURCES
#define PIXELART_SOURCE_RESOURCES "resources"
#endif

namespace pixelart {

using namespace engine;

// The tap positions are fixed points in the design size that identity() gives, so moving a button
// or changing that size means updating the numbers here.
const char* PixelArtApp::demoScript() {
    // Points are design points from the bottom-left corner of the 768 x 1663 window.
    return "# The built-in headless demo: the splash, the gallery, the first picture opened (with the tutorial of a\n"
           "# first start, closed), zoomed and coloured by a held drag and a tap, back to the gallery, the works tab,\n"
           "# and a trip to the background and back.\n"
           "wait 1\n"
           "screenshot game-splash.png\n"
           "wait 2.5\n"
           "screenshot game-main.png\n"
           "tap 148 1029\n"
           "wait 2.5\n"
           "screenshot game-tutorial.png\n"
           "tap 104 1272\n"
           "wait 1\n"
           "screenshot game-picture.png\n"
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
           "tap 384 763\n"
           "wait 0.6\n"
           "screenshot game-coloured.png\n"
           "key back\n"
           "wait 1.5\n"
           "screenshot game-back.png\n"
           "tap 384 143\n"
           "wait 1\n"
           "screenshot game-works.png\n"
           "background\n"
           "wait 10 frames\n"
           "foreground\n"
           "wait 0.5\n"
           "screenshot game-works-again.png\n"
           "quit\n";
}

const char* PixelArtApp::showcaseDemoScript() {
    return "# The built-in headless demo: the showcase, a few cells coloured, the strip dragged.\n"
           "wait 0.5\n"
           "screenshot showcase-start.png\n"
           "tap 384 1100\n"
           "drag 120 1000 650 1000 1.0\n"
           "drag 150 870 620 1250 1.0\n"
           "wait 0.25\n"
           "screenshot showcase-coloured.png\n"
           "pinch 384 1050 2.5 0.5\n"
           "wait 0.1\n"
           "screenshot showcase-zoomed.png\n"
           "pinch 384 1050 0.3 0.3\n"
           "drag 650 525 150 525 0.8\n"
           "wait 0.5\n"
           "screenshot showcase-strip.png\n"
           "quit\n";
}

const char* PixelArtApp::boardDemoScript() {
    return "# The built-in headless board run: the whole picture, a tap to zoom in, taps and a held drag.\n"
           "wait 0.3\n"
           "screenshot board-start.png\n"
           "tap 384 900\n"
           "wait 0.5\n"
           "screenshot board-zoomed.png\n"
           "press 200 900\n"
           "wait 0.3\n"
           "move 300 900\n"
           "move 400 900\n"
           "move 500 900\n"
           "release 500 900\n"
           "wait 0.6\n"
           "screenshot board-coloured.png\n"
           "quit\n";
}

bool PixelArtApp::takeBoardOption(std::vector<const char*>& args, std::string& picture, std::string& error) {
    for (size_t i = 1; i < args.size(); ++i) {
        if (std::string(args[i]) != "--board") {
            continue;
        }
        // A following option is not taken for the picture: rfind at position 0 matches a prefix
        // only, so "--board --showcase" fails here and leaves args and picture untouched.
        if (i + 1 >= args.size() || std::string(args[i + 1]).rfind("--", 0) == 0) {
            error = "--board needs a picture name, e.g. Animals/pic_01";
            return false;
        }
        picture = args[i + 1];
        // Both words go, so {app, --board, Animals/pic_01, --showcase} becomes {app, --showcase}.
        // The check above guarantees that i + 2 is at most args.size(), which keeps the end of the
        // range valid.
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i + 2));
        return true;
    }
    // Without the option the result is still true and picture keeps its old value, so a caller
    // tells the cases apart by the picture.
    return true;
}

AppIdentity PixelArtApp::identity() {
    AppIdentity id;
    id.name = "pixelart";
    id.windowTitle = "pixelart";
    id.designSize = Size(768, 1663);
    // About 0.5625 of the design size in both directions (768 x 0.5625 = 432, 1663 x 0.5625 =
    // 935.4), so the window keeps the design's proportions.
    id.windowSize = Size(432, 936);
    id.resourcesEnvironment = "PIXELART_RESOURCES";
    id.resourcesFolder = "resources";
    id.fallbackResourceDirs = {PIXELART_SOURCE_RESOURCES};
    id.extraUsage =
        "  --picture NAME  the picture to open at start (\"Animals/pic_01\")\n"
        "  --showcase      run the engine showcase instead of the game\n";
    return id;
}

bool PixelArtApp::applicationDidFinishLaunching() {
    if (isDeveloperScene()) {
        return launchShowcase();
    }
#ifdef __EMSCRIPTEN__
    host::WebHost::install();
#else
    host::DesktopHost::install();
    // The host goes in the run's teardown, while the director it unschedules from is still there; its private
    // temporary folder goes with it.
    Director::getInstance()->addShutdownHook([] { host::DesktopHost::uninstall(); });
#endif
    return AppDelegate::applicationDidFinishLaunching();
}

bool PixelArtApp::launchShowcase() {
    Director* director = Director::getInstance();
    director->setClearColor(Color4F{0.1f, 0.11f, 0.15f, 1.0f});
    // A board picture wins over the showcase mode when both are set.
    if (!boardPicture_.empty()) {
        std::string error;
        boardHarness_ = BoardHarness::create(boardPicture_, &error);
        if (boardHarness_ == nullptr) {
            std::fprintf(stderr, "pixelart: %s\n", error.c_str());
            return false;
        }
        // Opened before the scene runs, so that the log covers the board from its first frame.
        if (!boardCellLog_.empty() && !boardHarness_->openCellLog(boardCellLog_, error)) {
            std::fprintf(stderr, "pixelart: %s\n", error.c_str());
            return false;
        }
        // The hook below captures this, so the app object has to outlive the director's shutdown.
        // Once the hook has run, getBoardHarness() returns null.
        director->runWithScene(boardHarness_->getScene());
        // The harness saves when it closes: that has to happen while the file utility and the settings store are
        // still there, not when the app object itself goes at the very end.
        director->addShutdownHook([this] { boardHarness_.reset(); });
    } else {
        showcase_ = Showcase::create(director->getEventDispatcher());
        if (showcase_ == nullptr) {
            return false;
        }
        director->runWithScene(showcase_->getScene());
    }

    // Registered on this path alone, so getBackKeyCount() stays 0 while the game runs.
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [this](KeyCode code, Event*) {
        if (code == KeyCode::KEY_BACK) {
            ++backKeys_;
        }
    };
    director->getEventDispatcher().addEventListenerWithFixedPriority(keys, 1);
    return true;
}

void PixelArtApp::applicationDidEnterBackground() {
    ++backgroundCount_;
    if (isDeveloperScene()) {
        // AppDelegate's handler is skipped because its launch never ran for these scenes. Stopping
        // the animation is enough, and applicationWillEnterForeground() starts it again.
        Director::getInstance()->stopAnimation();
        return;
    }
    AppDelegate::applicationDidEnterBackground();
}

void PixelArtApp::applicationWillEnterForeground() {
    ++foregroundCount_;
    if (isDeveloperScene()) {
        Director::getInstance()->startAnimation();
        return;
    }
    AppDelegate::applicationWillEnterForeground();
}

}  // namespace pixelart
