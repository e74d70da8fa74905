#include "PixelArtApp.h"

#include "engine/director/Director.h"
#include "engine/director/EventListener.h"

#ifndef PIXELART_SOURCE_RESOURCES
#define PIXELART_SOURCE_RESOURCES "resources"
#endif

namespace pixelart {

using namespace engine;

const char* PixelArtApp::demoScript() {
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

AppIdentity PixelArtApp::identity() {
    AppIdentity id;
    id.name = "pixelart";
    id.windowTitle = "pixelart";
    id.designSize = Size(768, 1663);
    id.windowSize = Size(432, 936);
    id.resourcesEnvironment = "PIXELART_RESOURCES";
    id.resourcesFolder = "resources";
    id.fallbackResourceDirs = {PIXELART_SOURCE_RESOURCES};
    return id;
}

bool PixelArtApp::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    director->setClearColor(Color4F{0.1f, 0.11f, 0.15f, 1.0f});
    showcase_ = Showcase::create(director->getEventDispatcher());
    if (showcase_ == nullptr) {
        return false;
    }
    director->runWithScene(showcase_->getScene());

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
    Director::getInstance()->stopAnimation();
}

void PixelArtApp::applicationWillEnterForeground() {
    ++foregroundCount_;
    Director::getInstance()->startAnimation();
}

}  // namespace pixelart
