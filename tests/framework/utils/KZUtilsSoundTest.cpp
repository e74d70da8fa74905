// The sound layer over the real audio engine (a device when one opens, else the silent backend, which tracks ids,
// states and volumes the same way).
#include <gtest/gtest.h>

#include "engine/audio/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "framework/utils/KZUtils.h"
#include "support/TestSupport.h"

namespace {

using engine::AudioEngine;
using engine::AudioState;
using framework::KZUtils;

// Gives each test its own folder with sound files and its own settings store, while the audio
// engine and the state inside KZUtils are shared by the whole process and have to be reset around
// each test.
class KZUtilsSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine::SettingsStore::openInstanceAt(dir_.file("settings.sqlite")));
        for (const char* name : {"click.wav", "pop.wav", "music.wav", "other.wav"}) {
            testsupport::writeFile(dir_.file(name), testsupport::wavFile(30));
        }
        // Mute flags are read from the store once and then kept, so what an earlier test left has
        // to be dropped before this test writes its own settings.
        KZUtils::resetSound();
    }
    void TearDown() override {
        // KZUtils drops its sound state first, then the engine stops what still plays, and the
        // store is closed last, while dir_ with its database file still exists.
        KZUtils::resetSound();
        audio()->stopAll();
        engine::SettingsStore::destroyInstance();
    }
    static AudioEngine* audio() { return AudioEngine::getInstance(); }
    engine::SettingsStore* settings() { return engine::SettingsStore::getInstance(); }
    std::string file(const char* name) const { return dir_.file(name); }

    testsupport::TempDir dir_;
};

TEST_F(KZUtilsSoundTest, EffectsAreRegisteredByKeyAndPlayedByIt) {
    testsupport::LogCapture log;
    KZUtils::addEffect(file("missing.wav"));
    EXPECT_TRUE(log.contains("WARNING addEffect: Not found sound file: " + file("missing.wav")));
    EXPECT_FALSE(KZUtils::isEffectRegistered("missing"));
    // An unknown key is answered with -1, which is why valid ids are checked with >= 0.
    EXPECT_EQ(KZUtils::playEffect("missing"), -1);

    KZUtils::addEffect(file("click.wav"));
    // Registered by path alone, a file gets its bare name as key, here "click".
    EXPECT_TRUE(KZUtils::isEffectRegistered("click"));
    EXPECT_TRUE(audio()->isCached(file("click.wav")));
    KZUtils::addEffect("button", file("pop.wav"));
    KZUtils::addEffectOnce(file("click.wav"));
    // Only the folders and the last extension are dropped, so a dot inside the name stays part of
    // the key.
    EXPECT_EQ(KZUtils::effectKeyOf("sound/ui/pop.v2.wav"), "pop.v2");
    EXPECT_EQ(KZUtils::effectKeyOf("plain"), "plain");

    const int id = KZUtils::playEffect("button", false, 0.5f);
    ASSERT_GE(id, 0);
    EXPECT_TRUE(KZUtils::isEffectPlaying(id));
    EXPECT_FLOAT_EQ(audio()->getVolume(id), 0.5f);
    KZUtils::pauseAllEffect();
    EXPECT_FALSE(KZUtils::isEffectPlaying(id));
    // A paused effect no longer counts as playing but still has a live id, so the two queries
    // differ here and agree again once the effect is stopped.
    EXPECT_TRUE(KZUtils::isEffectPlayingOrPaused(id));
    KZUtils::resumeAllEffect();
    EXPECT_TRUE(KZUtils::isEffectPlaying(id));
    KZUtils::stopEffect(id);
    EXPECT_FALSE(KZUtils::isEffectPlayingOrPaused(id));

    // Everything but the listed files is unloaded and forgotten.
    KZUtils::clearAllEffectExcept({file("pop.wav")});
    // The exception list names files, not keys: "button" stays because its file pop.wav is listed.
    EXPECT_TRUE(KZUtils::isEffectRegistered("button"));
    EXPECT_FALSE(KZUtils::isEffectRegistered("click"));
    EXPECT_FALSE(audio()->isCached(file("click.wav")));
    EXPECT_EQ(KZUtils::playEffect("click"), -1);
}

TEST_F(KZUtilsSoundTest, MuteFlagsAreReadOnceAndSilencePlayingSounds) {
    settings()->setIntegerForKey("isEffectMute", 1);
    EXPECT_TRUE(KZUtils::getIsEffectMute());
    EXPECT_FALSE(KZUtils::getIsBGMusicMute());
    // Read once: a change behind the bridge's back is not seen.
    settings()->setIntegerForKey("isEffectMute", 0);
    EXPECT_TRUE(KZUtils::getIsEffectMute());

    KZUtils::addEffect(file("click.wav"));
    const int silent = KZUtils::playEffect("click", true, 1.0f);
    // Muting does not refuse the effect: it runs at volume 0 under a valid id, so unmuting can
    // make it heard later.
    ASSERT_GE(silent, 0);
    EXPECT_FLOAT_EQ(audio()->getVolume(silent), 0.0f) << "a muted effect starts silent";
    KZUtils::playBackgroundMusic(file("music.wav"), 0.6f);
    const int music = KZUtils::getBackgroundMusicId();
    ASSERT_GE(music, 0);
    EXPECT_FLOAT_EQ(audio()->getVolume(music), 0.6f);

    KZUtils::setIsEffectMute(false);
    // The setter writes the flag through to the store; the default -1 tells a stored 0 from a
    // missing key.
    EXPECT_EQ(settings()->getIntegerForKey("isEffectMute", -1), 0);
    EXPECT_FLOAT_EQ(audio()->getVolume(silent), 1.0f);
    EXPECT_FLOAT_EQ(audio()->getVolume(music), 0.6f) << "the background track is not an effect";

    KZUtils::setIsBGMusicMute(true);
    EXPECT_EQ(settings()->getIntegerForKey("isBGMusicMute", -1), 1);
    EXPECT_FLOAT_EQ(audio()->getVolume(music), 0.0f);
    // The two flags work apart: muting the track leaves the effect's volume alone.
    EXPECT_FLOAT_EQ(audio()->getVolume(silent), 1.0f);
    KZUtils::setIsBGMusicMute(false);
    // The track's requested 0.6 is remembered while it is muted and comes back on unmuting.
    EXPECT_FLOAT_EQ(audio()->getVolume(music), 0.6f);
}

TEST_F(KZUtilsSoundTest, BackgroundMusicAndGameSoundPauses) {
    KZUtils::playBackgroundMusic(file("music.wav"), 0.8f);
    const int music = KZUtils::getBackgroundMusicId();
    ASSERT_GE(music, 0);
    // The same file again, playing or paused: nothing happens.
    KZUtils::playBackgroundMusic(file("music.wav"), 0.2f);
    EXPECT_EQ(KZUtils::getBackgroundMusicId(), music);
    KZUtils::pauseBackgroundMusic();
    EXPECT_EQ(audio()->getState(music), AudioState::Paused);
    KZUtils::playBackgroundMusic(file("music.wav"), 0.2f);
    EXPECT_EQ(KZUtils::getBackgroundMusicId(), music);
    // Asking for the same file did not wake the paused track, so it takes an explicit resume.
    KZUtils::resumeBackgroundMusic();
    EXPECT_EQ(audio()->getState(music), AudioState::Playing);

    // Another file replaces the track; with music muted it starts silent.
    KZUtils::setIsBGMusicMute(true);
    KZUtils::playBackgroundMusic(file("other.wav"), 0.7f);
    const int other = KZUtils::getBackgroundMusicId();
    EXPECT_NE(other, music);
    // The replaced track is stopped, not just silenced, so the engine no longer knows its id.
    EXPECT_EQ(audio()->getState(music), AudioState::None);
    EXPECT_FLOAT_EQ(audio()->getVolume(other), 0.0f);
    // The track was started silent, yet its requested 0.7 has to be kept, because the checks below
    // expect it back.
    KZUtils::setIsBGMusicMute(false);

    KZUtils::addEffect(file("click.wav"));
    // The volume 0.3 differs from full volume on purpose: after the resume below it reads 1.0,
    // which shows that an effect's own volume is not restored.
    const int effect = KZUtils::playEffect("click", true, 0.3f);
    // An ad or a call: every sound silent, then the track back at its volume and effects at full volume.
    KZUtils::cppcallback(0, "", 94);
    EXPECT_FLOAT_EQ(audio()->getVolume(other), 0.0f);
    EXPECT_FLOAT_EQ(audio()->getVolume(effect), 0.0f);
    KZUtils::cppcallback(0, "", 95);
    // Type 94 silenced both sounds and 95 brings them back; the track returns to 0.7, the volume
    // it was requested with.
    EXPECT_FLOAT_EQ(audio()->getVolume(other), 0.7f);
    EXPECT_FLOAT_EQ(audio()->getVolume(effect), 1.0f);
    // Muted effects stay silent on resuming.
    KZUtils::pauseGameSound();
    // Muted between pause and resume, so resuming has to look at the flag as it is now and not as
    // it was at the pause.
    KZUtils::setIsEffectMute(true);
    KZUtils::resumeGameSound();
    EXPECT_FLOAT_EQ(audio()->getVolume(effect), 0.0f);
    EXPECT_FLOAT_EQ(audio()->getVolume(other), 0.7f);

    // To the background and back.
    KZUtils::pauseSound3x();
    // Here the sounds are really paused in the engine, whereas pauseGameSound is checked only
    // through volumes.
    EXPECT_EQ(audio()->getState(other), AudioState::Paused);
    EXPECT_EQ(audio()->getState(effect), AudioState::Paused);
    KZUtils::resumeSound();
    EXPECT_EQ(audio()->getState(other), AudioState::Playing);
    EXPECT_EQ(audio()->getState(effect), AudioState::Playing);

    KZUtils::stopBackgroundMusic();
    // With no track left the id is -1 again, the same value that stands for a failed play.
    EXPECT_EQ(KZUtils::getBackgroundMusicId(), -1);
    EXPECT_EQ(audio()->getState(other), AudioState::None);
}

}  // namespace
