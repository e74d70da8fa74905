/*
 * Shows a first scene while the main scene is built, then swaps the two. Control runs from init,
 * which notes the launch time, through onEnterTransitionDidFinish and createMainScene to
 * switchToMainScene. next_ carries the built scene from one step to the next across the wait. If
 * the main scene cannot be built, the chain ends there and this scene stays.
 */
#include "scenes/Splash.h"

#include "engine/actions/ActionInterval.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "framework/layout/KZLayerJsonEx.h"
#include "framework/utils/KZUtils.h"
#include "scenes/Common.h"
#include "scenes/P001.h"

namespace scenes {
namespace {

constexpr float kSpinnerTurnSeconds = 1.0f;

}  // namespace

// Returns a reference to the one stored factory, so a caller can assign another before
// createMainScene runs.
Splash::MainSceneFactory& Splash::mainSceneFactory() {
    static MainSceneFactory factory = [] { return static_cast<PBase*>(P001::create()); };
    return factory;
}

std::int64_t Splash::nowMs() {
    return static_cast<std::int64_t>(engine::Clock::shared().now() * 1000.0);
}

engine::Scene* Splash::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (Splash* layer = Splash::create()) {
        scene->addChild(layer);
    }
    return scene;
}

Splash* Splash::create() {
    auto* layer = new Splash();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool Splash::init() {
    if (!Layer::init()) {
        return false;
    }
    launchTime_ = nowMs();
    // White under the layout too, so no edge of the frame shows the clear colour while the layout rounds.
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    addChild(engine::LayerColor::create(engine::Color4B(255, 255, 255, 255), win.width, win.height), -1);
    const std::string file = Common::getLayoutFile(kLayoutName);
    // Without a layout the white layer stands alone, and the launch goes on all the same.
    if (auto* layout = framework::KZLayerJsonEx::create(file)) {
        layout->setIgnoreAnchorPointForPosition(false);
        layout->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        layout->setPosition(engine::Vec2(win.width / 2, win.height / 2));
        addChild(layout);
        if (engine::Node* spinner = layout->getSubNode(kSpinnerName)) {
            spinner->runAction(engine::RepeatForever::create(engine::RotateBy::create(kSpinnerTurnSeconds, 360.0f)));
        }
    }
    return true;
}

void Splash::onEnterTransitionDidFinish() {
    Layer::onEnterTransitionDidFinish();
    // The timer moves the build out of the transition callback, into a later scheduler step.
    scheduleOnce([this](float) { createMainScene(); }, 0.0f, "Splash.build");
}

void Splash::createMainScene() {
    engine::Scene* scene = engine::Scene::create();
    PBase* main = mainSceneFactory()();
    if (main == nullptr) {
        engine::logError("Splash", "the main scene could not be built; the first scene stays");
        return;
    }
    scene->addChild(main);
    next_ = scene;
    // The build time counts towards the minimum. If the build ends 300 ms before the minimum is
    // up, the switch waits 0.3 seconds; if it took longer than the minimum, the switch follows at
    // once.
    const std::int64_t remaining = launchTime_ + kMinimumMs - nowMs();
    if (remaining > 0) {
        scheduleOnce([this](float) { switchToMainScene(); }, static_cast<float>(remaining) / 1000.0f, "Splash.switch");
    } else {
        switchToMainScene();
    }
}

void Splash::switchToMainScene() {
    // next_ is cleared after the switch, so a second call neither replaces the scene nor tells the
    // host again.
    if (next_ == nullptr) {
        return;
    }
    engine::Director::getInstance()->replaceScene(next_.get());
    framework::KZUtils::callaction_void(kMainSceneShownAction, "");
    next_ = nullptr;
}

}  // namespace scenes
