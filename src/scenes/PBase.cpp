/*
 * Takes the screen measures, places the layout and ties the event listeners to the scene's time on
 * stage. init has to run before initSceneJson, which centres the layout from the window size read
 * there. onEnter fills listeners_ and onExit empties it, so custom events reach the scene only
 * between the two. Once the entering transition ends, a short timer drops cached skeletons and
 * textures.
 */
#include "scenes/PBase.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/director/EventListener.h"
#include "framework/layout/KZLayerJsonEx.h"
#include "framework/skeleton/KZSkeletonData.h"
#include "framework/utils/KZUtils.h"
#include "scenes/Common.h"

namespace scenes {
namespace {

constexpr const char* kPurgeKey = "PBase.purge";
// The host's full-screen ad and ad-tap events: usage reports only, which this game does not send.
constexpr const char* kAdEvents[] = {"qmInterstitialStartedNotif", "qmInterstitialClosedNotif",
                                     "qmInterstitialFailNotif", "qmAdsClick"};

}  // namespace

bool PBase::init() {
    if (!KZLayer::init()) {
        return false;
    }
    engine::Director* director = engine::Director::getInstance();
    winSize_ = director->getWinSize();
    visibleSize_ = Common::getVisibleSize();
    visibleOrigin_ = Common::getVisibleOrigin();
    visibleRect_ = engine::Rect(visibleOrigin_, visibleSize_);
    // The call is virtual and reaches the subclass because init runs after construction. The
    // listener goes with this node, so it is not put in listeners_, and the host is asked only
    // when onBackKey returns false.
    if (getGameNumber() == GameNumber::P001) {
        auto* keys = engine::EventListenerKeyboard::create();
        keys->onKeyReleased = [this](engine::KeyCode code, engine::Event*) {
            if (code == engine::KeyCode::KEY_BACK && !onBackKey()) {
                framework::KZUtils::callaction_void(kBackKeyAction, "");
            }
        };
        director->getEventDispatcher().addEventListenerWithSceneGraphPriority(keys, this);
    }
    return true;
}

void PBase::initSceneJson(const std::string& file) {
    // A failed load leaves sceneJson_ null, so a later call tries again.
    if (sceneJson_ != nullptr) {
        return;
    }
    sceneJson_ = framework::KZLayerJsonEx::create(file);
    if (sceneJson_ == nullptr) {
        engine::logError("PBase", "the scene's layout %s cannot be loaded", file.c_str());
        return;
    }
    sceneJson_->setIgnoreAnchorPointForPosition(false);
    sceneJson_->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    sceneJson_->setPosition(engine::Vec2(winSize_.width / 2, winSize_.height / 2));
    addChild(sceneJson_, 0);
}

void PBase::onEnter() {
    KZLayer::onEnter();
    engine::EventDispatcher& events = engine::Director::getInstance()->getEventDispatcher();
    // Clears what an earlier onEnter may have left, so that one event never calls the same hook
    // twice.
    removeListeners();
    listeners_.push_back(
        events.addCustomEventListener("NotifiServerTimeSync", [this](engine::EventCustom*) { onServerTimeSync(); }));
    for (const char* name : kAdEvents) {
        listeners_.push_back(events.addCustomEventListener(name, [](engine::EventCustom*) {}));
    }
}

void PBase::onEnterTransitionDidFinish() {
    KZLayer::onEnterTransitionDidFinish();
    showGameAds();
    scheduleOnce(
        [](float) {
            framework::KZSkeletonDataCache::getInstance()->removeUnusedSkeletonData();
            engine::Director::getInstance()->purgeCachedData();
        },
        kPurgeDelay, kPurgeKey);
}

void PBase::onExit() {
    removeListeners();
    KZLayer::onExit();
    // Runs after the base class has left the stage.
    Common::hideAds();
}

void PBase::removeListeners() {
    engine::EventDispatcher& events = engine::Director::getInstance()->getEventDispatcher();
    for (engine::EventListener* listener : listeners_) {
        events.removeEventListener(listener);
    }
    // The dispatcher owns the listeners, so the pointers must not be kept once they are removed.
    listeners_.clear();
}

}  // namespace scenes
