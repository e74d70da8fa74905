/*
 * Drives a sound controller over records that each test supplies, and watches the result through
 * the controller's per-key state, the audio engine and KZUtils. A play looks up the record, picks
 * one of its files by the play mode, and either starts it at once or leaves the key waiting for
 * the tick, which also cuts timed sounds off. Delays and durations advance only with the frames a
 * test steps or the ticks it calls by hand. The audio engine, file utility, scheduler and settings
 * store are shared by the process, so the fixture resets them around every test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/ConfigDataTemplate.h"
#include "data/ConfigLanguageSetting.h"
#include "data/ConfigTemplates.h"
#include "engine/audio/AudioEngine.h"
#include "engine/director/Director.h"
#include "engine/director/FrameDriver.h"
#include "engine/director/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Language.h"
#include "engine/platform/SettingsStore.h"
#include "framework/utils/KZUtils.h"
#include "kit/audio/QMAudioControllerT.h"
#include "kit/audio/SoundController.h"
#include "support/TestSupport.h"

using framework::KZUtils;
using kit::ConParam;

namespace {

/// A sound record store whose rows each test sets itself.
struct TestSound : data::ConfigDataTemplate<TestSound> {
    std::string key;
    std::string files;
    std::string playMode = "NoRepetitionRandom";
    float duration = 0.0f;
    float delay = 0.0f;
    bool loop = false;
    std::string blockedBy;
    float volume = 1.0f;

    // The list that fillBuiltIn copies into the store. Changing it does not touch records already
    // loaded, which is why setRows follows the change with a Release.
    static inline std::vector<TestSound> rows;
    static void fillBuiltIn() {
        for (const TestSound& row : rows) {
            // Inserts a copy, so the list stays whole and can fill the store again after the next
            // Release.
            insert(row.key, std::make_unique<TestSound>(row));
        }
    }
};

// The other fields keep their defaults: no delay, no duration, no blocking keys, full volume. A
// test that needs more sets it on the returned record.
TestSound row(const std::string& key, const std::string& files, const std::string& mode = "NoRepetitionRandom") {
    TestSound r;
    r.key = key;
    r.files = files;
    r.playMode = mode;
    return r;
}

// Asks for the instance on every call instead of keeping a pointer, because SetUpTestSuite
// destroys the engine.
engine::AudioEngine* audio() {
    return engine::AudioEngine::getInstance();
}

using Controller = kit::QMAudioControllerT<TestSound>;

/// Sound files "sound/a.wav", "sound/b.wav", "sound/c.wav" (a minute long each) in a temp folder that is the only
/// search path, a fresh settings store, the silent audio backend, and a fresh controller over TestSound.
class SoundControllerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // No driver of that name exists, so the process-wide audio engine falls back to the silent backend, whose
        // sounds last as long as their WAV headers say in wall time.
        setenv("SDL_AUDIODRIVER", "pixelart-test-none", 1);
        // Comes after the variable is set: the engine created by the next getInstance is then the
        // one that meets the unknown driver name.
        engine::AudioEngine::destroyInstance();
    }

    void SetUp() override {
        // A fatal failure here keeps the test body from running against a real audio device.
        ASSERT_TRUE(audio()->isSilent());
        auto* files = engine::FileUtils::getInstance();
        savedSearchPaths_ = files->getSearchPaths();
        files->setSearchPaths({dir_.path()});
        engine::FileUtils::createDirectory(dir_.file("sound"));
        for (const char* name : {"a", "b", "c"}) {
            testsupport::writeFile(dir_.file(std::string("sound/") + name + ".wav"), testsupport::wavFile(60, 100));
        }
        ASSERT_TRUE(engine::SettingsStore::openInstanceAt(dir_.file("settings.sqlite")));
        engine::Language::setDeviceLanguage(engine::LanguageType::English);
        // Released only once the new settings store and device language are in place, so nothing
        // loaded under the earlier ones carries over.
        data::ConfigLanguageSetting::release();
        KZUtils::resetSound();
        TestSound::rows.clear();
        TestSound::Release();
        // Some tests use the shipped records instead of TestSound, so that store starts afresh
        // too.
        data::SoundTemplate::Release();
    }

    void TearDown() override {
        // Timers go first, so no tick can reach the sounds and records while they are being taken
        // down.
        engine::Director::getInstance()->getScheduler().unscheduleAll();
        KZUtils::resetSound();
        audio()->uncacheAll();
        TestSound::Release();
        data::SoundTemplate::Release();
        data::ConfigLanguageSetting::release();
        engine::Language::clearDeviceLanguage();
        engine::SettingsStore::destroyInstance();
        engine::FileUtils::getInstance()->setSearchPaths(savedSearchPaths_);
    }

    // Replaces the rows before releasing the store, so the next lookup sees the new ones. The
    // per-key state of a controller that already played is not touched.
    void setRows(std::vector<TestSound> rows) {
        TestSound::rows = std::move(rows);
        TestSound::Release();
    }

    /// Runs 60 frames a second until the condition holds or `limit` seconds pass; the seconds it took (-1: never).
    double runUntil(const std::function<bool()>& done, double limit) {
        // Counts stepped frame time, not wall time. The condition is tested before the first
        // frame, so one that already holds gives 0, and before the limit, so one that comes true
        // on the last frame still counts.
        double elapsed = 0.0;
        while (!done()) {
            if (elapsed >= limit) {
                return -1.0;
            }
            engine::stepEngineFrame(1.0f / 60.0f);
            elapsed += 1.0 / 60.0;
        }
        return elapsed;
    }

    // Needs a key that has been played or preloaded: at() throws for one without state.
    const ConParam& param(const std::string& key) const { return sound_.getConParams().at(key); }
    // Unlike param, takes any key; one without state counts as silent.
    bool sounding(const std::string& key) const {
        auto found = sound_.getConParams().find(key);
        return found != sound_.getConParams().end() && KZUtils::isEffectPlaying(found->second.soundId);
    }

    testsupport::TempDir dir_;
    std::vector<std::string> savedSearchPaths_;
    // Declared last and so destroyed first, while the temporary folder still exists, though after
    // TearDown has run.
    Controller sound_;
};

TEST_F(SoundControllerTest, OrderPlaysEachFileInTurnAndStartsAgainAfterAClear) {
    setRows({row("T:order", "sound/a.wav:sound/b.wav:sound/c.wav", "Order")});
    std::string played;
    for (int i = 0; i < 5; ++i) {
        EXPECT_GE(sound_.play("T:order"), 0);
        // The effect key is the file's name without folder and extension, so "sound/a.wav" adds
        // "a", and the fourth play wraps round to it.
        played += param("T:order").effectKey;
    }
    EXPECT_EQ(played, "abcab");
    // A null as the first argument keeps no key at all. The place in the order is lost as well:
    // the next play gives "a", where "abcab" would have gone on with "c".
    sound_.clearAllExcept(nullptr);
    EXPECT_GE(sound_.play("T:order"), 0) << "the file is registered again";
    EXPECT_EQ(param("T:order").effectKey, "a");
}

TEST_F(SoundControllerTest, NoRepetitionRandomNeverRepeatsAndReachesEveryFile) {
    // The shipped "Common:clean" row, over stand-in files.
    for (int i = 1; i <= 6; ++i) {
        // Three bytes are no playable sound, but the test only asks which file was picked, not
        // whether it sounds.
        testsupport::writeFile(dir_.file("sound/clean" + std::to_string(i) + ".mp3"), "ID3");
    }
    // A controller of its own, so no earlier pick from the process-wide one affects the first
    // choice.
    kit::SoundController common;
    std::set<std::string> seen;
    std::string last;
    for (int i = 0; i < 300; ++i) {
        common.play("Common:clean");
        const std::string key = common.getConParams().at("Common:clean").effectKey;
        ASSERT_NE(key, last) << "play " << i;
        seen.insert(key);
        last = key;
    }
    // If the picks are even among the five other files, the chance that a given file is missing
    // after 300 plays is about 0.8 to the 300th, some 10 to the power of -29.
    EXPECT_EQ(seen, (std::set<std::string>{"clean1", "clean2", "clean3", "clean4", "clean5", "clean6"}));
}

TEST_F(SoundControllerTest, AnyOtherModePicksAtRandomWithRepeats) {
    setRows({row("T:random", "sound/a.wav:sound/b.wav:sound/c.wav", "Random")});
    std::set<std::string> seen;
    int repeats = 0;
    std::string last;
    for (int i = 0; i < 300; ++i) {
        // Each call makes a new pick without playing anything, so the choice can be watched on its
        // own.
        const std::string key = KZUtils::effectKeyOf(sound_.getSoundFilePath("T:random"));
        repeats += key == last ? 1 : 0;
        seen.insert(key);
        last = key;
    }
    EXPECT_EQ(seen.size(), 3u);
    // With even picks from three files about a third of the calls repeat the one before, so 300
    // calls without any repeat are practically impossible.
    EXPECT_GT(repeats, 0);
}

// With a single file the no-repeat rule cannot hold, so it has to give way instead of finding
// nothing to play.
TEST_F(SoundControllerTest, OneFileIsAlwaysThatFileInEveryMode) {
    for (const char* mode : {"Order", "NoRepetitionRandom", "Random", ""}) {
        setRows({row("T:one", "sound/b.wav", mode)});
        // A new controller for each mode, so that no state of the key is left from the mode
        // before.
        Controller controller;
        for (int i = 0; i < 4; ++i) {
            EXPECT_GE(controller.play("T:one"), 0) << mode;
            EXPECT_EQ(controller.getConParams().at("T:one").effectKey, "b") << mode;
        }
    }
}

// When a request starts and cuts off its sound, in seconds of 60 fps frames on the engine's scheduler.
TEST_F(SoundControllerTest, DelaysAndCutOffsRunOnTheTick) {
    struct Case {
        const char* name;
        float delay;
        float duration;
        // Seconds since the request. The upper bounds leave some six frames of slack (0.61 - 0.5
        // is 0.11 s), so the test does not fix the exact frame on which a tick acts.
        double startMin, startMax;  // 0, 0: at once, before any frame
        double stopMin, stopMax;    // -1: plays on (the file lasts a minute)
    };
    const Case cases[] = {
        {"delay only", 0.5f, 0.0f, 0.5, 0.61, -1, -1},
        {"cut-off only", 0.0f, 1.0f, 0, 0, 1.0, 1.21},
        {"delay then cut-off", 0.3f, 0.5f, 0.3, 0.41, 0.8, 1.01},
        {"neither", 0.0f, 0.0f, 0, 0, -1, -1},
        {"negative delay and duration mean none", -1.0f, -2.0f, 0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setRows({row("T:timed", "sound/a.wav")});
        Controller controller;
        // The call takes the duration before the delay, the reverse of the order in Case.
        const int id = controller.play("T:timed", c.duration, c.delay, false, nullptr, 1.0f);
        const ConParam& p = controller.getConParams().at("T:timed");
        auto isSounding = [&p] { return KZUtils::isEffectPlaying(p.soundId); };
        double started = 0.0;
        if (c.startMax == 0) {
            EXPECT_GE(id, 0);
            EXPECT_TRUE(isSounding());
        } else {
            // Here -1 does not mean a refusal: the request was accepted but has no sound yet, and
            // only the waiting state tells the two apart.
            EXPECT_EQ(id, -1);
            EXPECT_EQ(p.state, ConParam::kWaiting);
            started = runUntil([] { return !audio()->getActiveIds().empty(); }, 3.0);
            EXPECT_GE(started, c.startMin);
            EXPECT_LE(started, c.startMax);
        }
        // A sound with a duration is timed until its cut-off; one without goes straight to
        // started.
        EXPECT_EQ(p.state, c.duration > 0 ? ConParam::kTimed : ConParam::kStarted);
        const double stopped = runUntil([&] { return !isSounding(); }, 2.0);
        if (c.stopMax < 0) {
            EXPECT_EQ(stopped, -1.0);
        } else {
            // The second wait began when the sound did, so the sum is the time since the request:
            // a 0.3 s delay and a 0.5 s duration should end near 0.8.
            EXPECT_GE(started + stopped, c.stopMin);
            EXPECT_LE(started + stopped, c.stopMax);
        }
        // Started is also the state after a cut-off, so it does not say that the sound is still
        // playing.
        EXPECT_EQ(p.state, ConParam::kStarted);
        audio()->stopAll();
    }
}

// The boundaries, with steps that are exact in binary: a delay ends at 0 or less, a duration only below 0.
TEST_F(SoundControllerTest, TickStartsAtZeroDelayLeftAndCutsOffBelowZeroDurationLeft) {
    setRows({row("T:a", "sound/a.wav"), row("T:b", "sound/b.wav"), row("T:held", "sound/c.wav")});
    // The duration left goes 0.25, 0, -0.25 over the three ticks, so only the third cuts the sound
    // off.
    sound_.play("T:a", 0.5f, 0.0f, false, nullptr, 1.0f);
    // The delay left goes 0.25, 0, so the second tick starts it; with no duration it then plays
    // on.
    sound_.play("T:b", 0.0f, 0.5f, false, nullptr, 1.0f);
    sound_.play("T:held", 0.0f, 0.25f, false, nullptr, 1.0f);
    // getFreeConParam gives access that can change the state, while param is read-only.
    sound_.getFreeConParam("T:held").paused = true;
    // No frames are stepped in this test, so these calls are the only time that passes.
    sound_.tick(0.25f);
    EXPECT_FALSE(sounding("T:b"));
    sound_.tick(0.25f);
    EXPECT_TRUE(sounding("T:a")) << "0 s left is not below 0";
    EXPECT_TRUE(sounding("T:b")) << "started with 0 s of delay left";
    EXPECT_EQ(param("T:b").state, ConParam::kStarted);
    sound_.tick(0.25f);
    EXPECT_FALSE(sounding("T:a"));
    EXPECT_EQ(param("T:a").state, ConParam::kStarted);
    EXPECT_FALSE(sounding("T:held")) << "a paused key is left alone";
    // Untouched after 0.75 s of ticks, although the first tick alone would have used the delay up.
    EXPECT_EQ(param("T:held").delay, 0.25f);
}

TEST_F(SoundControllerTest, StopEndsTheSoundAndCancelsAPendingStartOrCutOff) {
    setRows({row("T:a", "sound/a.wav"), row("T:b", "sound/b.wav")});
    // Stopping an unknown key must not create state for it, as the next check shows.
    sound_.stop("T:a");
    EXPECT_TRUE(sound_.getConParams().empty()) << "a key that never played is ignored";

    sound_.play("T:a", 5.0f, 0.0f, false, nullptr, 1.0f);
    sound_.play("T:b", 0.0f, 0.2f, false, nullptr, 1.0f);
    sound_.stop("T:a");
    sound_.stop("T:b");
    EXPECT_FALSE(sounding("T:a"));
    EXPECT_EQ(param("T:a").state, ConParam::kStarted);
    // Started, although this sound never began: stop takes the key out of waiting, so the tick
    // finds nothing left to start.
    EXPECT_EQ(param("T:b").state, ConParam::kStarted);
    // One second is well past the 0.2 s delay, so a start that survived the stop would show.
    EXPECT_EQ(runUntil([] { return !audio()->getActiveIds().empty(); }, 1.0), -1.0) << "the delayed start is off";
}

TEST_F(SoundControllerTest, BlockedByRefusesWhileAListedKeySounds) {
    TestSound blocked = row("T:blocked", "sound/b.wav");
    // Commas separate the keys here, as a colon is part of a key; the list of files uses colons.
    blocked.blockedBy = "T:none,Common:popup";
    setRows({row("Common:popup", "sound/a.wav"), blocked, row("T:gone", "sound/missing.wav")});

    // Also gives "T:blocked" the state that the loop below reads through param.
    EXPECT_GE(sound_.play("T:blocked"), 0) << "a listed key that never played does not block";

    struct Case {
        const char* name;
        float duration;
        float delay;
        const char* files;  // of "Common:popup"
        bool blocks;
    };
    const Case cases[] = {
        {"sounding", 0.0f, 0.0f, nullptr, true},
        {"timed, even when its file did not start", 3.0f, 0.0f, "sound/missing.wav", true},
        {"still waiting for its delay", 0.0f, 3.0f, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Silences what the round before left playing, so that only the popup played next can
        // block.
        audio()->stopAll();
        const int beforeId = param("T:blocked").soundId;
        // Handed to play directly, this record is used in place of the stored one, which lets a
        // case swap the file without new rows.
        TestSound popup = row("Common:popup", c.files != nullptr ? c.files : "sound/a.wav");
        sound_.play("Common:popup", c.duration, c.delay, false, &popup, 1.0f);
        // Three states are told apart: a started popup blocks while its sound plays, a timed one
        // blocks even without a sound, and a waiting one does not block.
        const int id = sound_.play("T:blocked");
        if (c.blocks) {
            EXPECT_EQ(id, -1);
            EXPECT_EQ(param("T:blocked").soundId, beforeId) << "a refused request leaves the state as it was";
        } else {
            EXPECT_GE(id, 0);
        }
        sound_.stop("Common:popup");
        EXPECT_GE(sound_.play("T:blocked"), 0) << "plays once the popup is stopped";
    }
}

TEST_F(SoundControllerTest, PreloadRegistersEachFileOnceAndClearUnloadsTheRest) {
    setRows({row("T:ab", "sound/a.wav:sound/b.wav"), row("T:b", "sound/b.wav")});
    sound_.preloadOne("T:ab");
    sound_.preloadOne("T:b");
    sound_.preloadOne("T:ab");
    // Counts run per file over the keys that list it: "T:ab" and "T:b" make 2 for b.wav. The
    // second preload of "T:ab" adds nothing, or the counts would be 2 and 3.
    EXPECT_EQ(sound_.getPreloadCounts(), (std::map<std::string, int>{{"sound/a.wav", 1}, {"sound/b.wav", 2}}));
    EXPECT_TRUE(KZUtils::isEffectRegistered("a"));
    EXPECT_TRUE(audio()->isCached("sound/a.wav"));
    EXPECT_TRUE(audio()->isCached("sound/b.wav"));
    EXPECT_TRUE(audio()->getActiveIds().empty()) << "preloading plays nothing";
    EXPECT_FALSE(sound_.isTicking());
    const ConParam& fresh = param("T:ab");
    EXPECT_EQ(fresh.soundId, -1);
    EXPECT_EQ(fresh.effectKey, "none");
    EXPECT_EQ(fresh.state, ConParam::kIdle);
    // Looping is the value before the first play, although the row itself says false.
    EXPECT_TRUE(fresh.loop);

    // The key list ends at the first null, so only "T:b" is kept.
    sound_.clearAllExcept("T:b", nullptr, "T:ab");  // texts after the null are not listed
    EXPECT_EQ(sound_.getConParams().count("T:ab"), 0u);
    EXPECT_EQ(sound_.getConParams().count("T:b"), 1u);
    // The counts are emptied even for the kept key, while its file stays registered.
    EXPECT_TRUE(sound_.getPreloadCounts().empty());
    EXPECT_FALSE(KZUtils::isEffectRegistered("a"));
    EXPECT_FALSE(audio()->isCached("sound/a.wav"));
    EXPECT_TRUE(KZUtils::isEffectRegistered("b"));

    // The clear removed the key's state, so this preload is not skipped as a repeat.
    sound_.preloadOne("T:ab");
    EXPECT_TRUE(KZUtils::isEffectRegistered("a"));
}

TEST_F(SoundControllerTest, CommonSoundsPreloadThroughTheProcessWideController) {
    const char* names[] = {"button", "camera", "close", "popup", "clean1", "clean2", "clean3", "clean4",
                           "clean5", "clean6", "click", "put",   "back",   "score",  "refresh"};
    for (const char* name : names) {
        testsupport::writeFile(dir_.file(std::string("sound/") + name + ".mp3"), "ID3");
    }
    kit::SoundController& common = kit::soundController();
    // Both calls must give the same object, whose state therefore outlasts this test.
    EXPECT_EQ(&common, &kit::soundController());
    common.preloadGroup("Common");
    // Fifteen files but ten keys: "Common:clean" alone has six of the files.
    EXPECT_EQ(common.getConParams().size(), 10u);
    for (const char* name : names) {
        EXPECT_TRUE(KZUtils::isEffectRegistered(name)) << name;
    }
    common.clearAllExcept(nullptr);
    EXPECT_TRUE(common.getConParams().empty());
    EXPECT_FALSE(KZUtils::isEffectRegistered("button"));
    common.preloadOne("Common:button");
    EXPECT_TRUE(KZUtils::isEffectRegistered("button"));
    // Leaves the shared controller empty for whatever runs next in the process.
    common.clearAllExcept(nullptr);
}

TEST_F(SoundControllerTest, KeysWithoutARecordPlayNothing) {
    setRows({row("T:a", "sound/a.wav")});
    testsupport::LogCapture log;
    EXPECT_EQ(sound_.play("P007:001"), -1);
    EXPECT_EQ(sound_.play("Common:itemIn", 1.0f, 1.0f, true, nullptr, 1.0f), -1);
    sound_.playBackgroundMusic("BG:001");
    sound_.preloadOne("Common:itemIn");
    sound_.stop("P007:001");
    EXPECT_EQ(sound_.getSoundFilePath("P007:001"), "");
    EXPECT_TRUE(log.contains("no sound record for key P007:001"));
    EXPECT_TRUE(audio()->getActiveIds().empty());
    EXPECT_EQ(KZUtils::getBackgroundMusicId(), -1);
    // Failed lookups leave no state behind, neither for playing nor for preloading or stopping.
    EXPECT_TRUE(sound_.getConParams().empty());
    EXPECT_TRUE(sound_.getPreloadCounts().empty());
    engine::runEngineFrames(30, 1.0f / 60.0f);
    EXPECT_TRUE(audio()->getActiveIds().empty());
}

TEST_F(SoundControllerTest, BadRowsPlayWhatTheyCanWithoutACrash) {
    struct Case {
        const char* files;
        std::vector<std::string> played;  // effect keys in "Order", "-" for a file that did not start
    };
    const Case cases[] = {
        {"sound/missing.wav", {"missing-", "missing-"}},
        {"", {"-", "-"}},
        {"sound/a.wav::sound/b.wav", {"a", "-", "b", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files);
        setRows({row("T:bad", c.files, "Order")});
        Controller controller;
        testsupport::LogCapture log;
        for (const std::string& expected : c.played) {
            const int id = controller.play("T:bad");
            const ConParam& p = controller.getConParams().at("T:bad");
            EXPECT_EQ(p.effectKey + (id < 0 ? "-" : ""), expected);
            EXPECT_EQ(p.soundId, id);
            // The state is started even when the file did not start; the id of -1 is the only sign
            // of the failure.
            EXPECT_EQ(p.state, ConParam::kStarted);
        }
        if (std::string(c.files) == "sound/missing.wav") {
            EXPECT_TRUE(log.contains("Not found sound file"));
        }
        // Lets the tick pass over a key whose sound may never have started.
        engine::runEngineFrames(12, 1.0f / 60.0f);
        audio()->stopAll();
    }
}

TEST_F(SoundControllerTest, VolumesFollowTheRecordAndTheMuteFlags) {
    TestSound effect = row("T:effect", "sound/a.wav");
    effect.volume = 0.5f;
    TestSound music = row("BG:002", "sound/b.wav");
    music.volume = 0.4f;
    setRows({effect, music});

    EXPECT_FLOAT_EQ(audio()->getVolume(sound_.play("T:effect")), 0.5f);
    KZUtils::setIsEffectMute(true);
    // Muting does not refuse the play: the sound gets an id as usual but has volume 0.
    EXPECT_FLOAT_EQ(audio()->getVolume(sound_.play("T:effect")), 0.0f);
    KZUtils::setIsEffectMute(false);

    sound_.playBackgroundMusic("BG:002");
    ASSERT_GE(KZUtils::getBackgroundMusicId(), 0);
    EXPECT_FLOAT_EQ(audio()->getVolume(KZUtils::getBackgroundMusicId()), 0.4f);
    // Ends the first music, so that the id read below belongs to the second request.
    KZUtils::stopBackgroundMusic();
    KZUtils::setIsBGMusicMute(true);
    sound_.playBackgroundMusic("BG:002", 0.9f);
    ASSERT_GE(KZUtils::getBackgroundMusicId(), 0);
    // The mute flag wins over both the record's 0.4 and the 0.9 passed in the call.
    EXPECT_FLOAT_EQ(audio()->getVolume(KZUtils::getBackgroundMusicId()), 0.0f);
}

TEST_F(SoundControllerTest, TheTickRunsFromTheFirstPlayUntilTheControllerGoes) {
    setRows({row("T:a", "sound/a.wav")});
    engine::Scheduler& scheduler = engine::Director::getInstance()->getScheduler();
    // The scheduler is shared, so the checks compare with this count instead of assuming that it
    // starts at zero.
    const size_t timers = scheduler.timerCount();
    {
        Controller controller;
        EXPECT_FALSE(controller.isTicking());
        controller.play("T:a");
        // A second play must not add a second timer, or every delay would run down twice as fast.
        controller.play("T:a");
        EXPECT_TRUE(controller.isTicking());
        EXPECT_TRUE(scheduler.isScheduled(Controller::kTickKey, &controller));
        EXPECT_EQ(scheduler.timerCount(), timers + 1);
    }
    // The controller has to take its timer along when it is destroyed, as the scheduler would
    // otherwise call into an object that is gone.
    EXPECT_EQ(scheduler.timerCount(), timers);
}

}  // namespace
