/*
 * Exercises the preloader on three levels: the static scanners that list what a layout or atlas
 * names, the asynchronous loading that follows, and stopping and restarting it. Submitted tasks
 * need main-thread frames to finish, so the tests alternate frames with short sleeps in
 * `runUntil`. The fixture listens to the start and complete events and records their user data,
 * which lets a test count tasks and tell them apart. The preloader, the texture cache and the
 * skeleton cache are shared by all tests, so each fixture clears both caches before it goes.
 */
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../touch/FrameworkTestSupport.h"
#include "engine/director/Director.h"
#include "engine/director/EventListener.h"
#include "engine/platform/Background.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "framework/preload/KZLayerJsonPreload.h"
#include "framework/skeleton/KZSkeletonData.h"
#include "support/TestSupport.h"

namespace {

using framework::KZLayerJsonPreload;
using framework::KZSkeletonDataCache;
using framework::PreloadJsonResourceInfo;

std::string preloadDir() {
    return testsupport::testdataDir() + "preload/";
}

// Runs the layout scanner directly on the calling thread, without submitting a task. A failure is
// recorded with EXPECT because ASSERT cannot be used in a function that returns a value, so the
// caller still receives whatever was collected.
PreloadJsonResourceInfo scan(const std::string& file) {
    PreloadJsonResourceInfo info;
    info.task.file = file;
    EXPECT_TRUE(KZLayerJsonPreload::parseJson(info)) << file;
    return info;
}

// Layout paths are relative to the search paths, as shipped layouts are.
class KZPreloadTest : public frameworktest::DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        // The base set-up may skip the test. Returning here leaves `start_` null, which `TearDown`
        // uses to tell that no listeners were added.
        if (IsSkipped()) {
            return;
        }
        // Set before any task is submitted: the workers read the search paths.
        engine::FileUtils::getInstance()->addSearchPath(preloadDir(), true);
        // The cache is a singleton, and one test checks its exact size, so it has to be empty at
        // the start.
        KZSkeletonDataCache::getInstance()->removeAllSkeletonData();
        auto& events = engine::Director::getInstance()->getEventDispatcher();
        start_ = events.addCustomEventListener(KZLayerJsonPreload::kStartEvent,
                                               [this](engine::EventCustom* e) { starts.push_back(e->getUserData()); });
        complete_ = events.addCustomEventListener(KZLayerJsonPreload::kCompleteEvent, [this](engine::EventCustom* e) {
            completes.push_back(e->getUserData());
        });
    }
    void TearDown() override {
        if (start_ != nullptr) {
            auto& events = engine::Director::getInstance()->getEventDispatcher();
            // The callbacks capture `this`, so they must be gone before the fixture is destroyed;
            // a later event would otherwise write into a dead object.
            events.removeEventListener(start_);
            events.removeEventListener(complete_);
        }
        KZSkeletonDataCache::getInstance()->removeAllSkeletonData();
        engine::TextureCache::getInstance()->removeAllTextures();
        DrawTest::TearDown();
    }
    /// Runs frames (giving the workers real time) until the condition holds; false after about ten seconds.
    template <typename Done>
    bool runUntil(Done done) {
        // At most 2000 rounds of 5 ms, about ten seconds. The condition is evaluated once more
        // after the loop, so one that becomes true in the last round still counts.
        for (int i = 0; i < 2000 && !done(); ++i) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    // Counts tasks that are still open. Tests combine it with a count of events or calls, since an
    // idle preloader alone does not show that anything was reported.
    bool idle() { return KZLayerJsonPreload::getInstance()->getTaskCount() == 0; }

    // User data of the events in order of arrival. A task submitted without user data adds a null
    // entry, so the sizes still count every event.
    std::vector<void*> starts;
    std::vector<void*> completes;

private:
    engine::EventListenerCustom* start_ = nullptr;
    engine::EventListenerCustom* complete_ = nullptr;
};

TEST_F(KZPreloadTest, AtlasPagesAreTheLinesAfterAnEmptyLine) {
    testsupport::TempDir dir;
    // The page images have to exist on disk, because the parser drops a page whose file is
    // missing, as the `missing page image` case shows.
    frameworktest::writeSolidPng(dir.file("page.png"), 2, 2, engine::Color4B::WHITE);
    frameworktest::writeSolidPng(dir.file("two.png"), 2, 2, engine::Color4B::WHITE);
    struct Case {
        const char* name;
        const char* text;
        std::set<std::string> pages;
    };
    // In the carriage-return case the first line holds only `\r` and still counts as empty, so
    // `page.png` is taken and its own `\r` stripped; the next such line introduces `two.png`. In
    // the case after it, `two.png` also follows an empty line but ends the file without a line
    // feed and is left out.
    const std::vector<Case> cases = {
        {"blank first line", "\npage.png\nsize: 2,2\n", {"page.png"}},
        {"name on the first line", "page.png\nsize: 2,2\n", {}},
        {"carriage returns", "\r\npage.png\r\nsize: 2,2\r\n\r\ntwo.png\r\n", {"page.png", "two.png"}},
        {"no line feed after the name", "\npage.png\n\ntwo.png", {"page.png"}},
        {"missing page image", "\nnot_there.png\n", {}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeFile(dir.file("a.atlas"), c.text);
        // A fresh result for each case. The image set only gathers names, so pages of an earlier
        // case would otherwise show up in this one.
        PreloadJsonResourceInfo info;
        KZLayerJsonPreload::parseAtlasFile(dir.file("a.atlas"), info);
        std::set<std::string> expected;
        for (const std::string& page : c.pages) {
            // Atlas pages are bare names, while the parser reports them joined to the atlas's
            // folder.
            expected.insert(dir.file(page));
        }
        EXPECT_EQ(info.images, expected);
    }
    PreloadJsonResourceInfo none;
    // An atlas that cannot be opened leaves the result empty.
    KZLayerJsonPreload::parseAtlasFile(dir.file("no.atlas"), none);
    EXPECT_TRUE(none.images.empty());
}

TEST_F(KZPreloadTest, ScannersCollectWhatEachLayoutNames) {
    const PreloadJsonResourceInfo two = scan("layout2x.json");
    // The editor-only sprite and its child, the missing disabled image and the non-file timeline are left out.
    EXPECT_EQ(two.images, (std::set<std::string>{"font/f.png", "img/a.png", "img/b.png", "img/c.png", "img/frame.png",
                                                 "skel/hero.png"}));
    EXPECT_EQ(two.skeletons, (std::map<std::string, std::string>{{"skel/hero.json", "skel/hero.atlas"}}));
    // A nested layout is only noted by name. Its own images, such as `img/n.png`, are not in the
    // set above; they come when the nested layout is preloaded as a task of its own.
    EXPECT_EQ(two.nestedLayouts, (std::set<std::string>{"nested2x.json"}));

    // With sprite sheets only the sheet images (from the layout's folder) and the skeletons count.
    const PreloadJsonResourceInfo sheets = scan("layout1x.json");
    EXPECT_EQ(sheets.images, (std::set<std::string>{"img/sheet.png", "skel/hero.png"}));
    EXPECT_EQ(sheets.skeletons.size(), 1u);

    const PreloadJsonResourceInfo plain = scan("layout1x_plain.json");
    EXPECT_EQ(plain.images, (std::set<std::string>{"font/f.png", "img/a.png", "img/b.png", "img/c.png"}));
    // The page image `skel/hero.png` is absent above for the same reason: without an atlas there
    // is no page list to read.
    EXPECT_TRUE(plain.skeletons.empty());  // no atlas named

    testsupport::TempDir dir;
    std::string deep;
    // Ten thousand levels, each inside the `Children` array of the one before. Reading the file
    // and walking the tree must both cope with that depth without exhausting the stack.
    for (int i = 0; i < 10000; ++i) {
        deep += R"({"ctype": "SpriteObjectData", "FileData": {"Path": "img/a.png"}, "Children": [)";
    }
    for (int i = 0; i < 10000; ++i) {
        // Each round closes one array and one object, matching the two opened per level above.
        deep += "]}";
    }
    testsupport::writeFile(dir.file("deep.json"), R"({"Content": {"Content": {"ObjectData": )" + deep + "}}}");
    // Every level names the same image, so the set ends up with a single entry.
    EXPECT_EQ(scan(dir.file("deep.json")).images, (std::set<std::string>{"img/a.png"}));

    // The text stops in the middle of a value. The scanner has to return false and name the file
    // in the log.
    testsupport::writeFile(dir.file("cut.json"), R"({"Content": {"Content": {"ObjectData": {"ctype": )");
    PreloadJsonResourceInfo cut;
    cut.task.file = dir.file("cut.json");
    testsupport::LogCapture log;
    EXPECT_FALSE(KZLayerJsonPreload::parseJson(cut));
    EXPECT_TRUE(log.contains("cut.json"));
}

TEST_F(KZPreloadTest, ALayoutLoadsItsImagesAndSkeletonsAndReportsEachFile) {
    // Only the address matters: it identifies this request in the callback and in both events.
    int marker = 0;
    std::vector<std::string> called;
    KZLayerJsonPreload::getInstance()->asyncPreload("layout2x.json", &marker, [&](const std::string& file, void* data) {
        called.push_back(file);
        EXPECT_EQ(data, &marker);
        // Everything the layout names is cached by the time it reports.
        EXPECT_NE(engine::TextureCache::getInstance()->getTextureForKey("img/a.png"), nullptr);
        framework::KZSkeletonData* hero = KZSkeletonDataCache::getInstance()->getSkeletonData("skel/hero.json");
        ASSERT_NE(hero, nullptr);
        EXPECT_NE(hero->getAtlas()->getPages()[0].texture, nullptr);
    });
    // No frame has run yet, so the start event must be raised inside the call that submits the
    // task.
    EXPECT_EQ(starts, (std::vector<void*>{&marker}));
    EXPECT_EQ(KZLayerJsonPreload::getInstance()->getTaskCount(), 1);
    // Two completions are due, one for the layout and one for the layout nested in it.
    ASSERT_TRUE(runUntil([&] { return completes.size() == 2 && idle(); }));
    // The callback belongs to the requested file alone; the nested layout finishes without calling
    // it.
    EXPECT_EQ(called, (std::vector<std::string>{"layout2x.json"}));
    // The nested layout raised its own pair, without user data.
    EXPECT_EQ(starts, (std::vector<void*>{&marker, nullptr}));
    // Compared as sets because the order in which the two tasks finish is not fixed.
    EXPECT_EQ(std::set<void*>(completes.begin(), completes.end()), (std::set<void*>{&marker, nullptr}));
    EXPECT_NE(engine::TextureCache::getInstance()->getTextureForKey("img/n.png"), nullptr);
    EXPECT_EQ(engine::TextureCache::getInstance()->getTextureForKey("img/editor.png"), nullptr);
}

TEST_F(KZPreloadTest, ALayoutWithNothingToLoadAndAMissingLayoutBothComplete) {
    int calls = 0;
    KZLayerJsonPreload::getInstance()->asyncPreload("empty2x.json", nullptr,
                                                    [&](const std::string&, void*) { ++calls; });
    // An empty callback is allowed. A layout that cannot be read still has to complete, or the
    // task count would stay above zero for good.
    KZLayerJsonPreload::getInstance()->asyncPreload("no_such_layout.json", nullptr, {});
    EXPECT_EQ(KZLayerJsonPreload::getInstance()->getTaskCount(), 2);
    ASSERT_TRUE(runUntil([&] { return completes.size() == 2 && idle(); }));
    // Two completions but one call, since the missing layout was submitted without a callback.
    EXPECT_EQ(calls, 1);
}

TEST_F(KZPreloadTest, NestedLayoutsThatNestEachOtherArePreloadedOnceEach) {
    testsupport::LogCapture log;
    KZLayerJsonPreload::getInstance()->asyncPreload("cycleA.json", nullptr, {});
    ASSERT_TRUE(runUntil([&] { return completes.size() == 2 && idle(); }));
    // Runs on after both have finished, so that a third round of the cycle would show up in the
    // counts below.
    frames(10);
    EXPECT_EQ(starts.size(), 2u);
    EXPECT_EQ(completes.size(), 2u);
    // The cycle is noticed in `cycleB.json`, when it names the layout that led to it.
    EXPECT_TRUE(log.contains("the layout cycleA.json is nested in itself through cycleB.json"));
}

TEST_F(KZPreloadTest, SkeletonsPreloadIntoTheCacheOffTheMainThread) {
    int marker = 0;
    std::vector<std::string> answers;
    // Goes through the cache, while the next request goes to the preloader directly. Both raise
    // the same complete event, which is why two completions are awaited.
    KZSkeletonDataCache::getInstance()->addSkeletonDataAsync(
        "skel/hero.json", "skel/hero.atlas", &marker,
        [&](const std::string& file, const std::string& atlas, void* data) {
            answers.push_back(file + " " + atlas);
            EXPECT_EQ(data, &marker);
        });
    KZLayerJsonPreload::getInstance()->asyncPreloadSpine("skel/none.json", "skel/none.atlas", nullptr, {});
    ASSERT_TRUE(runUntil([&] { return completes.size() == 2 && idle(); }));
    EXPECT_EQ(answers, (std::vector<std::string>{"skel/hero.json skel/hero.atlas"}));
    framework::KZSkeletonData* hero = KZSkeletonDataCache::getInstance()->getSkeletonData("skel/hero.json");
    ASSERT_NE(hero, nullptr);
    EXPECT_NE(hero->getAtlas()->getPages()[0].texture, nullptr);
    // A skeleton that fails to load still completes but leaves no entry in the cache.
    EXPECT_EQ(KZSkeletonDataCache::getInstance()->getSkeletonData("skel/none.json"), nullptr);
}

// Many submissions at once keep both workers and the main thread busy together (the ThreadSanitizer run's case).
TEST_F(KZPreloadTest, ManyTasksAtOnceAllComplete) {
    int calls = 0;
    for (int i = 0; i < 12; ++i) {
        KZLayerJsonPreload::getInstance()->asyncPreload(i % 2 == 0 ? "layout1x.json" : "layout1x_plain.json", nullptr,
                                                        [&](const std::string&, void*) { ++calls; });
        if (i % 3 == 0) {
            KZLayerJsonPreload::getInstance()->asyncPreloadSpine("skel/hero.json", "skel/hero.atlas", nullptr, {});
        }
    }
    // The spine request is made for i = 0, 3, 6 and 9, so 12 layouts and 4 skeletons give 16
    // completions.
    ASSERT_TRUE(runUntil([&] { return completes.size() == 16 && idle(); }));
    EXPECT_EQ(calls, 12);
    // Many of these tasks ask for the same skeleton, and they must end up sharing one cache entry.
    EXPECT_EQ(KZSkeletonDataCache::getInstance()->size(), 1u);
}

// Without threads the same work runs in main-thread steps between frames: every task completes and nothing
// starts a worker.
TEST_F(KZPreloadTest, WithoutThreadsTasksRunInMainThreadStepsAndAllComplete) {
    // Switched off before the first submission so that no task can reach a worker.
    engine::Background::setThreadsAllowed(false);
    int calls = 0;
    for (int i = 0; i < 6; ++i) {
        KZLayerJsonPreload::getInstance()->asyncPreload(i % 2 == 0 ? "layout1x.json" : "layout2x.json", nullptr,
                                                        [&](const std::string&, void*) { ++calls; });
    }
    KZLayerJsonPreload::getInstance()->asyncPreloadSpine("skel/hero.json", "skel/hero.atlas", nullptr, {});
    // Seven submissions show as one pending background task, so they share a single stepping task
    // instead of getting one each.
    EXPECT_EQ(engine::Background::pendingTasks(), 1);
    // Waits on the callbacks and not on the completions, because `layout2x.json` also raises a
    // completion for its nested layout.
    const bool done = runUntil([&] { return calls == 6 && idle(); });
    // The switch is global. It is restored before the assertion, which may return early and leave
    // later tests without threads.
    engine::Background::setThreadsAllowed(true);
    ASSERT_TRUE(done);
    EXPECT_NE(engine::TextureCache::getInstance()->getTextureForKey("img/a.png"), nullptr);
    ASSERT_NE(KZSkeletonDataCache::getInstance()->getSkeletonData("skel/hero.json"), nullptr);
    EXPECT_EQ(engine::Background::pendingTasks(), 0);
}

}  // namespace

namespace {

// The end of a run (the director's shutdown hooks) stops the preloader with work in every stage: the workers are
// joined, nothing queued reports any more, the texture loads still arriving are let go; a later preload starts
// the workers again. Under ThreadSanitizer and AddressSanitizer this is the quit with a preload in flight.
TEST_F(KZPreloadTest, TheEndOfARunStopsTheWorkersInFlightAndALaterPreloadStartsThemAgain) {
    int calls = 0;
    for (int i = 0; i < 12; ++i) {
        KZLayerJsonPreload::getInstance()->asyncPreload(i % 2 == 0 ? "layout1x.json" : "layout2x.json", nullptr,
                                                        [&](const std::string&, void*) { ++calls; });
        KZLayerJsonPreload::getInstance()->asyncPreloadSpine("skel/hero.json", "skel/hero.atlas", nullptr, {});
    }
    // Stops at the first completion, when part of the 24 submissions is done and the rest still
    // open. The next line insists on that, as the shutdown would otherwise have nothing to
    // interrupt.
    ASSERT_TRUE(runUntil([&] { return !completes.empty(); }));
    ASSERT_FALSE(idle());
    engine::Director::getInstance()->runShutdownHooks();
    EXPECT_FALSE(KZLayerJsonPreload::getInstance()->isRunning());
    // The open tasks are dropped, so the count falls to zero at once without their having
    // finished.
    EXPECT_TRUE(idle());
    const int before = calls;
    const size_t completed = completes.size();
    // Gives anything left over 60 frames, with real time in between, to report by mistake. The
    // counts were taken after the shutdown, so a single late report would change them.
    for (int i = 0; i < 60; ++i) {
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(calls, before);
    EXPECT_EQ(completes.size(), completed);

    KZLayerJsonPreload::getInstance()->asyncPreload("empty2x.json", nullptr,
                                                    [&](const std::string&, void*) { ++calls; });
    EXPECT_TRUE(KZLayerJsonPreload::getInstance()->isRunning());
    // The test for equality matters: a stray call from a dropped task would carry the count past
    // this value and make the wait time out.
    ASSERT_TRUE(runUntil([&] { return calls == before + 1 && idle(); }));
}

}  // namespace
