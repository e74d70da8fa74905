/*
 * Checks what PBase gives a scene (one centred layout, server time events, the back key) and that
 * the shipped layout files fit the code that reads them. The fixture puts an empty stage into the
 * process-wide director; two tests add a TestScene to it and read its counters, while calls to the
 * platform land in a scripted host. The other two tests need no scene: they load layout files
 * directly, or resize the frame and ask which layout is chosen. Director, host and resource root
 * are global state, so set-up and tear-down must stay paired.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/actions/ActionManager.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/director/FrameDriver.h"
#include "engine/director/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "framework/layout/KZLayerJson.h"
#include "framework/layout/KZLayerJsonEx.h"
#include "framework/nodes/KZSprite.h"
#include "framework/utils/KZUtils.h"
#include "host/ScriptedHost.h"
#include "scenes/Common.h"
#include "scenes/P001.h"
#include "scenes/PBase.h"
#include "scenes/Splash.h"
#include "support/TestSupport.h"

using engine::Director;
using scenes::PBase;

namespace {

// Counts the callbacks it receives. The number given at creation is what getGameNumber reports, so
// the same class can act as the main scene or as another one.
class TestScene : public PBase {
public:
    // The caller gets no reference of its own: the scene must be added to a parent or retained
    // before the autorelease pool is emptied. A failed init yields null, with the object already
    // deleted.
    static TestScene* create(scenes::GameNumber number) {
        auto* scene = new TestScene(number);
        if (!scene->init()) {
            delete scene;
            return nullptr;
        }
        scene->autorelease();
        return scene;
    }
    scenes::GameNumber getGameNumber() override { return number_; }
    void onServerTimeSync() override { ++syncs; }
    void showGameAds() override { ++adsAsked; }
    int syncs = 0;
    int adsAsked = 0;

private:
    explicit TestScene(scenes::GameNumber number) : number_(number) {}
    scenes::GameNumber number_;
};

/// The process-wide director at the design size on a frame of the given size, with the shipped resources.
class PBaseTest : public ::testing::Test {
protected:
    // The host and the frame size are in place before the stage runs. The single pass with zero
    // elapsed time gets the stage going without advancing any timers.
    void SetUp() override {
        engine::FileUtils::getInstance()->setResourceRoot(testsupport::resourcesDir());
        framework::KZUtils::setHost(&host);
        frameSize(768, 1663);
        stage = engine::Scene::create();
        Director::getInstance()->runWithScene(stage.get());
        Director::getInstance()->mainLoop(0.0f);
    }
    // Scheduler and action manager belong to the director, which outlives the test, so what is
    // left in them is cleared by hand. The stage is dropped only after one engine step, and a
    // second step follows its release. The host pointer goes last, before the fixture's own host
    // object is destroyed.
    void TearDown() override {
        Director::getInstance()->end();
        Director::getInstance()->getScheduler().unscheduleAll();
        Director::getInstance()->getActionManager().removeAllActions();
        engine::stepEngineFrame(0.0f);
        stage = nullptr;
        engine::stepEngineFrame(0.0f);
        framework::KZUtils::setHost(nullptr);
    }
    // NO_BORDER scales by the larger of the two ratios, so the design covers the frame and the
    // excess is cut off. A 1536x2048 frame scales by max(2, 1.23) = 2, leaving 768x1024 visible.
    // The scale depends on both sizes, hence the design size is set again after each frame change.
    static void frameSize(float w, float h) {
        Director::getInstance()->setFrameSize(w, h);
        Director::getInstance()->setDesignResolutionSize(768, 1663, engine::ResolutionPolicy::NO_BORDER);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            Director::getInstance()->mainLoop(1.0f / 60);
        }
    }
    engine::RefPtr<engine::Scene> stage;
    host::ScriptedHost host;
};

// The layout is made once and centred on the window, while the measures exclude a tall screen's insets.
TEST_F(PBaseTest, TheLayoutIsCentredOnTheWindowAndMadeOnce) {
    TestScene* scene = TestScene::create(scenes::GameNumber::P001);
    ASSERT_NE(scene, nullptr);
    stage->addChild(scene);
    // The origin is the bottom inset; the height loses that and the top inset of about 90.11,
    // leaving about 1501.89.
    EXPECT_FLOAT_EQ(scene->getVisibleRect().origin.y, 70.99835968f);
    EXPECT_NEAR(scene->getVisibleSize().height, 1663 - 90.1133041f - 70.99835968f, 1e-3);
    scene->initSceneJson("game/json/loading.json");
    framework::KZLayerJsonEx* first = scene->getSceneJson();
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->getPosition().x, 384);
    // Half of the full 1663. The middle of the inset area would be about 821.9, so this tells the
    // two centres apart.
    EXPECT_FLOAT_EQ(first->getPosition().y, 831.5f);
    EXPECT_FLOAT_EQ(first->getAnchorPoint().x, 0.5f);
    // A second call, even with another file, must leave the first layout in place; both the
    // pointer and the file name are checked.
    scene->initSceneJson("game/json/loadingPad.json");
    EXPECT_EQ(scene->getSceneJson(), first);
    EXPECT_EQ(first->getJsonFileName(), "game/json/loading.json");
}

// Server time synchronisations reach the scene only while it is on stage; the main scene's back key goes to the
// host, another scene's does not.
TEST_F(PBaseTest, EventsAndTheBackKeyReachTheSceneOnlyOnStage) {
    TestScene* main = TestScene::create(scenes::GameNumber::P001);
    engine::EventDispatcher& events = Director::getInstance()->getEventDispatcher();
    // Sent before the scene has a parent, so a listener registered as early as creation would show
    // up here as a count of 1.
    events.dispatchCustomEvent("NotifiServerTimeSync");
    EXPECT_EQ(main->syncs, 0);
    stage->addChild(main);
    frames(2);
    events.dispatchCustomEvent("NotifiServerTimeSync");
    EXPECT_EQ(main->syncs, 1);
    EXPECT_EQ(main->adsAsked, 1);
    // Keys are only queued here and delivered by the frame that follows. Press and release
    // together must make one host call, not two.
    Director::getInstance()->queueKey(engine::KeyCode::KEY_BACK, true);
    Director::getInstance()->queueKey(engine::KeyCode::KEY_BACK, false);
    frames(1);
    EXPECT_EQ(host.callsWithCode(PBase::kBackKeyAction).size(), 1u);

    // Removal drops the stage's reference, which may be the last one; the extra reference keeps
    // the counter readable until the release below.
    main->retain();
    main->removeFromParent();
    events.dispatchCustomEvent("NotifiServerTimeSync");
    EXPECT_EQ(main->syncs, 1);
    main->release();
}

// Every shipped layout loads, and every node the code looks up by name is there with the kind it is used as.
TEST_F(PBaseTest, EveryShippedLayoutHasTheNodesTheCodeLooksUp) {
    // One row per node: the layout, the node's name and the check for its kind. Only names listed
    // in the table are checked, so a new lookup in the code needs a new row.
    struct Lookup {
        const char* layout;  // without "Pad" and ".json"
        const char* name;
        bool (*isKind)(const framework::KZLayerJson&, const char*);
    };
    // The three checks capture nothing, which is what lets them convert to the plain function
    // pointer in Lookup.
    auto sprite = [](const framework::KZLayerJson& layout, const char* name) {
        return layout.getSubSprite(name) != nullptr;
    };
    auto layer = [](const framework::KZLayerJson& layout, const char* name) {
        return layout.getSubLayer(name) != nullptr;
    };
    auto label = [](const framework::KZLayerJson& layout, const char* name) {
        return layout.getSubLabel(name) != nullptr;
    };
    const char* main = scenes::P001::kLayoutName;
    const Lookup lookups[] = {
        {scenes::Splash::kLayoutName, scenes::Splash::kSpinnerName, sprite},
        {main, "mainScene", layer},
        {main, "headAdsLayer", layer},
        {main, "bg_banner", layer},
        {main, "showAdsBannerLayer", layer},
        {main, "adsBannerModel", layer},
        {main, "bannerModel01", sprite},
        {main, "bannerModel02", sprite},
        {main, "bannerModel03", sprite},
        {main, "button", layer},
        {main, "label", label},
        {main, "footFunctionLayer", layer},
        {main, "button_pic", sprite},
        {main, "button_mine", sprite},
        {main, "button_photo", sprite},
        {main, "touchArea", layer},
        {main, "midScrollLayer", layer},
        {main, "scrollViewLayer", layer},
        {main, "classifyItemModel", layer},
        {main, "title", layer},
        {main, "text", label},
        {main, "text_limited", layer},
        {main, "frame", sprite},
        {main, "scrollArea", layer},
        {main, "mainPicItemModel", layer},
        {main, "item1", layer},
        {main, "item2", layer},
        {main, "picItemModel", layer},
        {main, "icon", sprite},
        {main, "iconArea", layer},
        {main, "shadow", sprite},
        {main, "newSp", sprite},
        {main, "complete", sprite},
        {main, "lock", sprite},
        {main, "picItemModelImport", layer},
        {main, "mainDetailLayer", layer},
        {main, "titleLayer", layer},
        {main, "mainDetailContentLayer", layer},
        {main, "importLayer", layer},
        {main, "importContentLayer", layer},
        {main, "unavailable", layer},
        {main, "unavailableText", label},
    };
    const std::string folder = testsupport::resourcesDir() + "game/json/";
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".json") {
            files.push_back(entry.path().filename().string());
        }
    }
    // With an empty list the loop below would pass without having loaded anything.
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        engine::RefPtr<framework::KZLayerJson> layout(framework::KZLayerJson::create("game/json/" + file));
        EXPECT_NE(layout.get(), nullptr) << file;
    }
    // A language folder's own layouts (a right-to-left gallery) hide the shipped ones: they need the same nodes.
    std::vector<std::string> prefixes = {""};
    // Any resource folder with its own game/json counts as a language folder and adds its name and
    // a slash as a prefix. The empty prefix stands for the shipped layouts, so two entries mean at
    // least one such folder.
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::resourcesDir())) {
        if (std::filesystem::is_directory(entry.path() / "game" / "json")) {
            prefixes.push_back(entry.path().filename().string() + "/");
        }
    }
    ASSERT_GE(prefixes.size(), 2u) << "the right-to-left gallery's layouts";
    for (const Lookup& lookup : lookups) {
        for (const char* variant : {"", "Pad"}) {
            for (const std::string& prefix : prefixes) {
                const std::string file = prefix + "game/json/" + lookup.layout + variant + ".json";
                // A language folder may override just some layouts, so a file absent there is
                // skipped. The shipped file and its Pad variant are never skipped: their absence
                // fails the assertion below.
                if (!prefix.empty() && !std::filesystem::exists(testsupport::resourcesDir() + file)) {
                    continue;
                }
                engine::RefPtr<framework::KZLayerJson> layout(framework::KZLayerJson::create(file));
                ASSERT_NE(layout.get(), nullptr) << file;
                EXPECT_TRUE(lookup.isKind(*layout, lookup.name)) << file << ": " << lookup.name;
            }
        }
    }
}

// The tablet variant is chosen for a visible shape of 0.74 up to (not including) 0.76.
TEST_F(PBaseTest, TheTabletLayoutGoesWithATabletsShape) {
    struct Case {
        float w, h;
        bool pad;
    };
    // The cases sit close to both bounds: 768/1037 is about 0.7406 and just inside, 768/1010 about
    // 0.7604 and just outside, and 760/1000 is the excluded bound itself.
    for (const Case c : {Case{1536, 2048, true}, Case{768, 1037, true}, Case{768, 1010, false}, Case{760, 1000, false},
                         Case{1080, 2340, false}, Case{768, 1663, false}}) {
        // Must come before the two checks, which take no size and go by the director's current
        // one.
        frameSize(c.w, c.h);
        EXPECT_EQ(scenes::Common::isPadScreen(), c.pad) << c.w << "x" << c.h;
        EXPECT_EQ(scenes::Common::getLayoutFile("loading"),
                  c.pad ? "game/json/loadingPad.json" : "game/json/loading.json");
    }
    frameSize(768, 1663);
}

}  // namespace
