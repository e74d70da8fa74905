/*
 * Takes the app from launch through background stays to its end, and connects the lower layers to
 * the scenes. applicationDidFinishLaunching() prepares the screen, the hooks, the content and the
 * language before it shows the splash scene, then leaves later work to the scheduler: a delayed
 * refresh of host data and, when a start picture is set, a wait for the main scene. Going to the
 * background saves the open picture and notes the time, and the return measures the stay against
 * it to choose between a full refresh and a plain resume. All timers belong to timerTarget_, so
 * the destructor can cancel them in one call.
 */
#include "scenes/AppDelegate.h"

#include "data/ConfigLanguageSetting.h"
#include "data/ConfigTemplates.h"
#include "data/MessageText.h"
#include "engine/app/AppRunner.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/director/EventListener.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Language.h"
#include "framework/layout/KZLayerJsonEx.h"
#include "framework/nodes/KZButton.h"
#include "framework/utils/KZUtils.h"
#include "network/NetworkBridge.h"
#include "network/NetworkPortal.h"
#include "network/VersionManager.h"
#include "scenes/Common.h"
#include "scenes/GameSession.h"
#include "scenes/P001.h"
#include "scenes/QMLocalNotification.h"
#include "scenes/Splash.h"

namespace scenes {
namespace {

using framework::KZUtils;

constexpr const char* kRefreshKey = "AppDelegate.refresh";
constexpr const char* kStartPictureKey = "AppDelegate.startPicture";
constexpr double kFrameSeconds = 1.0 / 60.0;

// A missing row gives an empty string, so refreshHostData() passes "" to the host instead of
// failing.
std::string commonString(const std::string& name) {
    const data::CommonTemplate* row = data::CommonTemplate::Tem("Google:" + name);
    return row != nullptr ? row->value : std::string();
}

}  // namespace

namespace {
// The owner of the application object's timers (the scheduler keys timers by an object).
struct TimerTarget : engine::Ref {};
}  // namespace

AppDelegate::AppDelegate() : timerTarget_(engine::RefPtr<engine::Ref>::adopt(new TimerTarget())) {}

AppDelegate::~AppDelegate() {
    engine::Director* director = engine::Director::getInstance();
    // The timer callbacks capture this object, so they must be cancelled before it is gone. The
    // listener below is null when launching never got that far.
    director->getScheduler().unscheduleAllForTarget(timerTarget_.get());
    if (moreGameListener_ != nullptr) {
        director->getEventDispatcher().removeEventListener(moreGameListener_);
    }
}

// A language without a case here gets the empty string, and chooseLanguage() then leaves the
// search paths alone, so a new translation's folder is used only once it has its case.
std::string AppDelegate::languageFolder(int language) {
    using engine::LanguageType;
    switch (static_cast<LanguageType>(language)) {
        case LanguageType::French:
            return "fr-fr/";
        case LanguageType::Italian:
            return "it-it/";
        case LanguageType::German:
            return "de-de/";
        case LanguageType::Spanish:
            return "es-es/";
        case LanguageType::Dutch:
            return "nl-nl/";
        case LanguageType::Russian:
            return "ru-ru/";
        case LanguageType::Korean:
            return "ko-kr/";
        case LanguageType::Japanese:
            return "ja-jp/";
        case LanguageType::Hungarian:
            return "hu-hu/";
        case LanguageType::Portuguese:
            return "pt-pt/";
        case LanguageType::Arabic:
            return "ar-sa/";
        default:
            return "";
    }
}

void AppDelegate::initGLContextAttrs() {
    engine::GLContextAttrs attrs;
    attrs.redBits = attrs.greenBits = attrs.blueBits = attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    setGLContextAttrs(attrs);
}

bool AppDelegate::applicationDidFinishLaunching() {
    engine::Director* director = engine::Director::getInstance();
    director->setProjection(engine::Director::Projection::ORTHOGRAPHIC_2D);
    director->setDesignResolutionSize(kDesignWidth, kDesignHeight, engine::ResolutionPolicy::NO_BORDER);
    // Comes before the version manager, which creates, reads and deletes folders under the same
    // writable path.
    checkWritableFolder();

    // The layers below the scenes reach the message table, the sounds and the host only through these.
    framework::KZLayerJsonEx::messageSource() = {data::isMessageExisit, data::messageText};
    framework::KZButton::s_playEffect = [](const std::string& key) { Common::sound.play(key); };
    network::NetworkBridge::set(network::NetworkBridge::overPlatformBridge());

    // Called for what its constructor does: it puts the installed updates on the search path
    // before the first scene loads a file. chooseLanguage() follows, so the language folder is
    // added in front of the update folders.
    network::VersionManager::getInstance();
    network::NetworkPortal::getInstance()->syncWithServer(0, true);
    chooseLanguage();

    director->setDisplayStats(false);
    director->setAnimationInterval(kFrameSeconds);
    director->runWithScene(Splash::createScene());
    KZUtils::randomize();
    startRefreshTimer();
    Common::loadCommonEffect();

    KZUtils::setMoreGameEventCallbackEnabled();
    // The returned pointer is kept only so that the destructor can remove the listener. Texts
    // other than these three play nothing.
    moreGameListener_ =
        director->getEventDispatcher().addCustomEventListener("qmMoreGameEvent", [](engine::EventCustom* event) {
            const std::string& text = event->getUserText();
            if (text == "show") {
                Common::sound.play("Common:popup");
            } else if (text == "close") {
                Common::sound.play("Common:close");
            } else if (text == "selected") {
                Common::sound.play("Common:button");
            }
        });
    QMLocalNotification::clearLocalNotification();

    if (!startPicture_.empty()) {
        // Asked once the main scene exists; it opens the picture when it can.
        director->getScheduler().schedule(
            [this](float) {
                // The session returns null until the main scene exists, so the callback keeps
                // running at interval 0 and does nothing. Once the scene is there, it hands over
                // the picture and cancels itself by its key, so the picture is opened a single
                // time.
                if (P001* main = GameSession::getInstance()->getP001<P001>()) {
                    main->openPictureOnStart(startPicture_);
                    engine::Director::getInstance()->getScheduler().unschedule(kStartPictureKey, timerTarget_.get());
                }
            },
            timerTarget_.get(), kStartPictureKey, 0.0f);
    }
    return true;
}

void AppDelegate::chooseLanguage() {
    data::ConfigLanguageSetting* language = data::ConfigLanguageSetting::instance();
    language->setCurLanguage(static_cast<int>(engine::Language::getDeviceLanguage()));
    // The setting itself is changed, not just the folder, so code that asks for the current
    // language also gets English.
    if (language->getCurLanguage() == static_cast<int>(engine::LanguageType::Chinese)) {
        language->setCurLanguage(static_cast<int>(engine::LanguageType::English));
    }
    if (const std::string folder = languageFolder(language->getCurLanguage()); !folder.empty()) {
        engine::FileUtils::getInstance()->addSearchPath(folder, true);
    }
}

void AppDelegate::checkWritableFolder() {
    const std::string folder = engine::FileUtils::getInstance()->getWritablePath();
    std::string why;
    // A folder that can't be written doesn't stop the launch: the game runs on with readOnly_ set,
    // and isReadOnly() lets other code find out.
    readOnly_ = !engine::prepareDataDir(folder, why);
    if (readOnly_) {
        engine::logError("app",
                         "%s. Your progress will not be kept this time. Make the folder writable (check its "
                         "permissions and free disk space), or start the game with --data DIR naming a folder you "
                         "can write in.",
                         why.c_str());
    }
}

void AppDelegate::startRefreshTimer() {
    // Repeat count 0 with a delay makes this a single shot, kRefreshDelay (2 seconds) after the
    // call; the return from a long stay calls it again.
    engine::Director::getInstance()->getScheduler().schedule([this](float) { refreshHostData(); }, timerTarget_.get(),
                                                             kRefreshKey, 0.0f, 0, kRefreshDelay);
}

void AppDelegate::refreshHostData() {
    // Counted before the host is called, so the number stands for timer firings, whatever the host
    // does with the calls.
    ++refreshes_;
    KZUtils::updateMoreGameData("", true, commonString("THIS_APP_ID"));
    KZUtils::checkRatingOnStartup("", "", commonString("THIS_APP_STORE_URL"), false);
}

void AppDelegate::applicationDidEnterBackground() {
    engine::Director::getInstance()->stopAnimation();
    KZUtils::pauseSound3x();
    backgroundTime_ = Splash::nowMs();
    // Mobile systems may end an app in the background without telling it, so the picture is saved
    // here and not only in applicationWillTerminate().
    saveOpenPicture();
    // The reminder is set on leaving and cleared on return, so it can show only while the player
    // is away. Launching clears it too, for an app that was ended in the background.
    QMLocalNotification::setLocalNotification();
}

void AppDelegate::applicationWillTerminate() {
    saveOpenPicture();
}

void AppDelegate::saveOpenPicture() {
    // Without a main scene, as during the splash, there is no open picture and nothing is saved.
    if (P001* main = GameSession::getInstance()->getP001<P001>()) {
        main->sendColorEndEvent(true);
        main->savePictureData();
    }
}

void AppDelegate::applicationWillEnterForeground() {
    engine::Director::getInstance()->startAnimation();
    KZUtils::resumeSound();
    // The comparison is strict: a stay of 89,999 ms is still short and one of 90,000 ms refreshes.
    // That is why the log line below prints kLongStayMs + 1, the shortest stay that counts as
    // long.
    if (Splash::nowMs() - backgroundTime_ > kLongStayMs) {
        startRefreshTimer();
        KZUtils::onAppResume(true);
    } else {
        engine::logDebug("KZUtils", "%s: %s %d", "applicationWillEnterForeground",
                         "back before the refresh threshold (ms)", static_cast<int>(kLongStayMs + 1));
        KZUtils::onAppResume(false);
    }
    QMLocalNotification::clearLocalNotification();
}

}  // namespace scenes
