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

const char* PixelArtApp::demoScript() {
    return "# The built-in headless demo: the first scene, then the main scene once the splash time is over.\n"
           "wait 1\n"
           "screenshot game-splash.png\n"
           "wait 2.5\n"
           "screenshot game-main.png\n"
           "background\n"
           "wait 10 frames\n"
           "foreground\n"
           "wait 0.5\n"
           "screenshot game-main-again.png\n"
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
        if (i + 1 >= args.size() || std::string(args[i + 1]).rfind("--", 0) == 0) {
            error = "--board needs a picture name, e.g. Animals/pic_01";
            return false;
        }
        picture = args[i + 1];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i + 2));
        return true;
    }
    return true;
}

AppIdentity PixelArtApp::identity() {
    AppIdentity id;
    id.name = "pixelart";
    id.windowTitle = "pixelart";
    id.designSize = Size(768, 1663);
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
#endif
    return AppDelegate::applicationDidFinishLaunching();
}

bool PixelArtApp::launchShowcase() {
    Director* director = Director::getInstance();
    director->setClearColor(Color4F{0.1f, 0.11f, 0.15f, 1.0f});
    if (!boardPicture_.empty()) {
        std::string error;
        boardHarness_ = BoardHarness::create(boardPicture_, &error);
        if (boardHarness_ == nullptr) {
            std::fprintf(stderr, "pixelart: %s\n", error.c_str());
            return false;
        }
        director->runWithScene(boardHarness_->getScene());
    } else {
        showcase_ = Showcase::create(director->getEventDispatcher());
        if (showcase_ == nullptr) {
            return false;
        }
        director->runWithScene(showcase_->getScene());
    }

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
