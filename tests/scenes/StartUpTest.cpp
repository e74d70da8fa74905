#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/ConfigLanguageSetting.h"
#include "data/ConfigTemplates.h"
#include "data/GameSaveData.h"
#include "data/PicDataManager.h"
#include "engine/app/AppRunner.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Language.h"
#include "engine/platform/SettingsStore.h"
#include "engine/scene/Scene.h"
#include "framework/utils/KZUtils.h"
#include "host/ScriptedHost.h"
#include "scenes/AppDelegate.h"
#include "scenes/AppRunTestSupport.h"
#include "scenes/GameSession.h"
#include "scenes/P001.h"
#include "scenes/Splash.h"
#include "support/TestSupport.h"

using engine::LanguageType;
using scenes::AppDelegate;
using scenes::GameSession;
using scenes::P001;
using scenes::Splash;
using testsupport::TempDir;

namespace {

constexpr int kClearNotifications = 49;
constexpr int kAddNotification = 50;
constexpr int kMainSceneShown = 14;

/// A main scene that counts what the application object asks of it.
class CountingP001 : public P001 {
public:
    static CountingP001* create() {
        auto* scene = new CountingP001();
        if (!scene->init()) {
            delete scene;
            return nullptr;
        }
        scene->autorelease();
        return scene;
    }
    void sendColorEndEvent(bool toBackground) override {
        ++colorEnds;
        EXPECT_TRUE(toBackground);
    }
    void savePictureData() override { ++saves; }
    int colorEnds = 0;
    int saves = 0;
};

/// The application object with a per-frame probe: the time of the first frame that ran the main scene and the
/// counts of the main scene's calls at the end.
class ProbedApp : public AppDelegate {
public:
    bool applicationDidFinishLaunching() override {
        if (!AppDelegate::applicationDidFinishLaunching()) {
            return false;
        }
        probe_ = engine::RefPtr<engine::Scene>::adopt(new engine::Scene());
        engine::Director::getInstance()->getScheduler().scheduleUpdate(probe_.get(), 0, false, [this](float dt) {
            elapsed += dt;
            auto* main = GameSession::getInstance()->getP001<CountingP001>();
            if (main != nullptr && builtAt < 0) {
                builtAt = elapsed;
            }
            if (main != nullptr && mainShownAt < 0 &&
                engine::Director::getInstance()->getRunningScene() == main->getScene()) {
                mainShownAt = elapsed;
            }
            if (main != nullptr) {
                colorEnds = main->colorEnds;
                saves = main->saves;
            }
        });
        return true;
    }
    double elapsed = 0;
    double builtAt = -1;
    double mainShownAt = -1;
    int colorEnds = 0;
    int saves = 0;

private:
    engine::RefPtr<engine::Scene> probe_;
};

/// Runs the application object headless through the real runner (window layer, script, input path) on a fresh
/// player folder, with the scripted host as the bridge's host.
class StartUpTest : public scenetest::AppRunTest {
protected:
    void SetUp() override {
        AppRunTest::SetUp();
        Splash::mainSceneFactory() = [] { return static_cast<scenes::PBase*>(CountingP001::create()); };
    }
    void TearDown() override {
        Splash::mainSceneFactory() = [] { return static_cast<scenes::PBase*>(P001::create()); };
        AppRunTest::TearDown();
    }

    /// Plays the script; false (with the test skipped) when no GL context can be had.
    bool run(const std::string& script, ProbedApp& app, const std::string& dataDir = {}) {
        engine::AppOptions options = scriptOptions(script);
        options.frameSize = engine::Size(192, 416);
        if (dataDir.empty()) {
            options.dataDir = dir.file("data");
        } else {
            engine::FileUtils::getInstance()->setWritablePath(dataDir);
        }
        result = engine::runApp(options, identity(), app, "");
        return result.exitCode == 0;
    }
    int count(int code) const { return static_cast<int>(host.callsWithCode(code).size()); }
};

// The first scene stays for the splash time and not a frame less; the main scene is built at once behind it and
// is shown within a frame or two of the 3 s, with the host told.
TEST_F(StartUpTest, TheMainSceneShowsAfterTheSplashTimeAndNotBefore) {
    ProbedApp app;
    ASSERT_TRUE(run("wait 2.9\nscreenshot early.png\nwait 0.3\nquit\n", app)) << "exit " << result.exitCode;
    ASSERT_GE(app.builtAt, 0);
    EXPECT_LT(app.builtAt, 0.1) << "built right after the first scene entered";
    ASSERT_GE(app.mainShownAt, 0) << "the main scene never showed";
    EXPECT_GE(app.mainShownAt, 3.0 - 1e-6);
    EXPECT_LT(app.mainShownAt, 3.0 + 3.0 / 60);
    EXPECT_EQ(count(kMainSceneShown), 1);
}

// Background: the open picture is saved and the seven reminders are scheduled, with texts from the message table
// and delays of two to eight days ahead; foreground removes them. Start-up removed the earlier ones too.
TEST_F(StartUpTest, BackgroundSchedulesTheSevenRemindersAndForegroundRemovesThem) {
    ProbedApp app;
    ASSERT_TRUE(run("wait 3.5\nbackground\nwait 10 frames\nforeground\nwait 3 frames\nquit\n", app));
    EXPECT_EQ(app.colorEnds, 1);
    EXPECT_EQ(app.saves, 1);
    const std::vector<host::ScriptedHost::Call> added = host.callsWithCode(kAddNotification);
    ASSERT_EQ(added.size(), 7u);
    for (size_t i = 0; i < added.size(); ++i) {
        const std::vector<std::string> parts = framework::KZUtils::split(added[i].text, '|');
        ASSERT_GE(parts.size(), 3u) << added[i].text;
        EXPECT_FALSE(parts[0].empty());
        EXPECT_EQ(parts[0].find("notifi:"), std::string::npos) << "a text, not a key: " << parts[0];
        const double delay = std::stod(parts[1]);
        EXPECT_GT(delay, 86400.0 * static_cast<double>(i)) << "day " << i + 2;
        EXPECT_LE(delay, 86400.0 * static_cast<double>(i + 2)) << "day " << i + 2;
    }
    // One removal at start, one on return, and the additions came between them.
    const std::vector<host::ScriptedHost::Call>& calls = host.calls();
    std::vector<int> order;
    for (const auto& call : calls) {
        if (call.code == kClearNotifications || call.code == kAddNotification) {
            order.push_back(call.code);
        }
    }
    ASSERT_EQ(order.size(), 9u);
    EXPECT_EQ(order.front(), kClearNotifications);
    EXPECT_EQ(order.back(), kClearNotifications);
}

// The refresh timer fires 2 s after start; coming back after 90 s or more starts it again, after 60 s it does not.
TEST_F(StartUpTest, ALongStayInTheBackgroundRefreshesHostDataAgain) {
    struct Case {
        const char* stay;
        int refreshes;
    };
    for (const Case c : {Case{"60", 1}, Case{"90.1", 2}}) {
        SCOPED_TRACE(c.stay);
        TearDown();
        SetUp();
        ProbedApp app;
        ASSERT_TRUE(run(std::string("wait 2.5\nbackground\nwait ") + c.stay + "\nforeground\nwait 2.5\nquit\n", app));
        EXPECT_EQ(app.getRefreshCount(), c.refreshes);
    }
}

// The language folder goes in front of every other search path; Chinese is kept as English, with no folder.
TEST_F(StartUpTest, TheLanguageFolderIsSearchedFirst) {
    struct Case {
        LanguageType device;
        int stored;
        const char* folder;
    };
    for (const Case c : {Case{LanguageType::Dutch, 6, "nl-nl/"}, Case{LanguageType::Japanese, 9, "ja-jp/"},
                         Case{LanguageType::Chinese, 0, ""}, Case{LanguageType::English, 0, ""}}) {
        SCOPED_TRACE(c.stored);
        TearDown();
        SetUp();
        engine::Language::setDeviceLanguage(c.device);
        ProbedApp app;
        ASSERT_TRUE(run("wait 2 frames\nquit\n", app));
        EXPECT_EQ(data::ConfigLanguageSetting::instance()->getCurLanguage(), c.stored);
        EXPECT_EQ(engine::SettingsStore::getInstance()->getIntegerForKey("LanguageType", -1), c.stored);
        const std::vector<std::string>& paths = engine::FileUtils::getInstance()->getSearchPaths();
        if (*c.folder != '\0') {
            ASSERT_FALSE(paths.empty());
            EXPECT_EQ(paths.front(), testsupport::resourcesDir() + c.folder);
        } else {
            for (const std::string& path : paths) {
                EXPECT_EQ(path.find("-"), std::string::npos) << path;
            }
        }
    }
}

// A player folder that cannot be written is reported once with what to do, and the game still reaches its main
// scene, read-only.
TEST_F(StartUpTest, AFolderThatCannotBeWrittenIsReportedAndTheGameRunsReadOnly) {
    ProbedApp app;
    testsupport::LogCapture log;
    ASSERT_TRUE(run("wait 3.2\nquit\n", app, "/proc/self/"));
    EXPECT_TRUE(app.isReadOnly());
    EXPECT_GE(app.mainShownAt, 3.0 - 1e-6);
    int reports = 0;
    for (const auto& line : log.lines()) {
        reports += line.message.find("--data DIR") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(reports, 1);
}

}  // namespace
