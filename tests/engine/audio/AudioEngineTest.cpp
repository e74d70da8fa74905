/*
 * Runs the same sound scenarios on the automatic and on the forced silent backend, so both must
 * keep the same rules for ids, states, volume and caching. The fixture writes a short and a long
 * WAV file to a temporary directory and builds a new engine for each test. A play returns an id,
 * and the other calls take that id to query or change the sound. Sounds end in real time, so the
 * test of finishing polls the state. A last test outside the fixture checks how engines share the
 * device.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "engine/audio/AudioEngine.h"
#include "support/TestSupport.h"

using engine::AudioEngine;
using engine::AudioState;
using testsupport::LogCapture;
using testsupport::TempDir;
using testsupport::wavFile;

namespace {

// Polls until the id is no longer sounding (or 3 s pass).
bool waitUntilFinished(AudioEngine& audio, int id) {
    // The steady clock is not moved by changes to the system time. The short file lasts 0.05 s, so
    // 3 s leaves ample room on a slow machine.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (audio.getState(id) != AudioState::None && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The state is read again because the loop also ends on the deadline; a sound still playing
    // then gives false.
    return audio.getState(id) == AudioState::None;
}

// Runs on whatever backend opens here (the dummy driver under tests, or none) and on the forced silent one.
class AudioEngineTest : public ::testing::TestWithParam<AudioEngine::Backend> {
protected:
    void SetUp() override {
        // The final 0 keeps a driver already named in the environment. The call must come before
        // the engine is built, as SDL looks at the variable when it starts audio.
        setenv("SDL_AUDIODRIVER", "dummy", 0);  // never sound through a real device unless asked to
        testsupport::writeFile(shortFile_, testsupport::wavFile(0.05));
        testsupport::writeFile(longFile_, testsupport::wavFile(5.0));
        audio_ = std::make_unique<AudioEngine>(GetParam());
    }
    void TearDown() override { audio_.reset(); }

    // Declaration order matters: the two paths are initialised from dir_, so it has to stand
    // before them.
    TempDir dir_;
    std::string shortFile_ = dir_.file("short.wav");
    std::string longFile_ = dir_.file("long.wav");
    std::unique_ptr<AudioEngine> audio_;
};

TEST_P(AudioEngineTest, PlayPauseResumeStopAndVolume) {
    // The automatic backend may turn out silent as well where no device opens, so silence is
    // checked just for the forced one.
    if (GetParam() == AudioEngine::Backend::Silent) {
        EXPECT_TRUE(audio_->isSilent());
    }
    AudioEngine& audio = *audio_;
    // The sound is not looped, so its 5 s must outlast the whole test for the Playing checks to
    // hold.
    int a = audio.play(longFile_, false, 0.5f);
    int b = audio.play(longFile_, true, 2.0f);
    ASSERT_GE(a, 0);
    ASSERT_GT(b, a) << "ids are new for every play";
    EXPECT_EQ(audio.getState(a), AudioState::Playing);
    EXPECT_EQ(audio.getVolume(a), 0.5f);
    EXPECT_EQ(audio.getVolume(b), 1.0f) << "volume is clamped to 0..1";

    audio.pause(a);
    EXPECT_EQ(audio.getState(a), AudioState::Paused);
    EXPECT_EQ(audio.getState(b), AudioState::Playing);
    audio.pause(a);  // twice is harmless
    audio.resume(a);
    EXPECT_EQ(audio.getState(a), AudioState::Playing);

    audio.pauseAll();
    EXPECT_EQ(audio.getState(a), AudioState::Paused);
    EXPECT_EQ(audio.getState(b), AudioState::Paused);
    audio.resumeAll();
    EXPECT_EQ(audio.getState(a), AudioState::Playing);
    EXPECT_EQ(audio.getState(b), AudioState::Playing);

    audio.setVolume(a, -1.0f);
    EXPECT_EQ(audio.getVolume(a), 0.0f);
    // Moves the volume off 0 first; otherwise the 0 read after the NaN could be left over from the
    // -1 clamp above.
    audio.setVolume(a, 0.25f);
    audio.setVolume(a, std::nanf(""));
    EXPECT_EQ(audio.getVolume(a), 0.0f) << "a NaN volume is silence, not undefined";
    audio.setVolume(a, 0.25f);
    EXPECT_EQ(audio.getVolume(a), 0.25f);
    EXPECT_EQ(audio.getActiveIds(), (std::vector<int>{a, b}));

    // A stopped id reads like an unknown one: state None and volume 0.
    audio.stop(a);
    EXPECT_EQ(audio.getState(a), AudioState::None);
    EXPECT_EQ(audio.getVolume(a), 0.0f);
    EXPECT_EQ(audio.getState(b), AudioState::Playing);
    audio.stopAll();
    EXPECT_EQ(audio.getState(b), AudioState::None);
    EXPECT_TRUE(audio.getActiveIds().empty());

    // Unknown ids are ignored everywhere.
    for (int id : {-1, 12345}) {
        // -1 is what a failed play returns, so a caller may pass such a result on without checking
        // it. 12345 stands for an id that no play here handed out.
        audio.stop(id);
        audio.pause(id);
        audio.resume(id);
        audio.setVolume(id, 1.0f);
        EXPECT_EQ(audio.getState(id), AudioState::None);
    }
}

TEST_P(AudioEngineTest, ShortSoundsFinishAndLoopsDoNot) {
    AudioEngine& audio = *audio_;
    int once = audio.play(shortFile_);
    int looped = audio.play(shortFile_, true);
    ASSERT_GE(once, 0);
    EXPECT_TRUE(waitUntilFinished(audio, once));
    EXPECT_EQ(audio.getState(looped), AudioState::Playing);
    // Many plays after the first finished: voices are reused without mixing up ids.
    std::vector<int> ids;
    // With the loop still running, this makes 41 sounds at once, and each play must still give a
    // valid id.
    for (int i = 0; i < 40; ++i) {
        ids.push_back(audio.play(longFile_));
        ASSERT_GE(ids.back(), 0);
    }
    for (int id : ids) {
        EXPECT_EQ(audio.getState(id), AudioState::Playing);
    }
    // If a later play took over the finished sound's voice, the old id must still read None and
    // not the state of the new sound.
    EXPECT_EQ(audio.getState(once), AudioState::None);
    EXPECT_EQ(audio.getState(looped), AudioState::Playing);
}

TEST_P(AudioEngineTest, UncacheStopsTheFileSounds) {
    AudioEngine& audio = *audio_;
    EXPECT_TRUE(audio.preload(longFile_));
    EXPECT_TRUE(audio.isCached(longFile_));
    EXPECT_FALSE(audio.isCached(shortFile_));
    int longId = audio.play(longFile_, true);
    int shortId = audio.play(shortFile_, true);
    EXPECT_TRUE(audio.isCached(shortFile_)) << "playing loads the file";

    // Dropping a file from the cache also stops the sounds that play from it, here a loop that
    // would never end by itself. Sounds of other files go on.
    audio.uncache(longFile_);
    EXPECT_FALSE(audio.isCached(longFile_));
    EXPECT_EQ(audio.getState(longId), AudioState::None);
    EXPECT_EQ(audio.getState(shortId), AudioState::Playing);
    EXPECT_GE(audio.play(longFile_), 0) << "an uncached file loads again";

    audio.uncacheAll();
    EXPECT_FALSE(audio.isCached(shortFile_));
    EXPECT_EQ(audio.getState(shortId), AudioState::None);
}

TEST_P(AudioEngineTest, MissingAndUndecodableFilesGiveMinusOne) {
    struct Case {
        const char* name;
        const char* file;
        std::string content;  // not written when empty and the name says missing
    };
    // Twenty bytes end inside the header, which takes 44 bytes in the plain PCM layout, so no
    // samples are reached.
    std::string truncatedHeader = testsupport::wavFile(0.1).substr(0, 20);
    // The riff row gives its length of 12 explicitly because the size field holds zero bytes, at
    // which a plain C string would end.
    const Case cases[] = {
        {"missing", "missing.wav", ""},
        {"empty", "empty.wav", ""},
        {"text", "text.ogg", "this is not a sound\n"},
        {"truncated header", "cut.wav", truncatedHeader},
        {"riff without wave data", "riff.wav", std::string("RIFF\x04\x00\x00\x00WAVE", 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir_.file(c.file);
        // Goes by the name and not by the content, so the "empty" row still creates a file of zero
        // bytes.
        if (std::string(c.name) != "missing") {
            testsupport::writeFile(path, c.content);
        }
        LogCapture log;
        EXPECT_EQ(audio_->play(path), -1);
        EXPECT_FALSE(audio_->preload(path));
        EXPECT_FALSE(audio_->isCached(path));
        // Two calls fail above, play and preload, and the count leaves room for an error line from
        // each.
        EXPECT_GE(log.errorCount(), 2u);
        EXPECT_TRUE(log.contains(c.file)) << "the error line names the file";
    }
    EXPECT_GE(audio_->play(shortFile_), 0) << "a bad file leaves the engine working";
}

INSTANTIATE_TEST_SUITE_P(Backends, AudioEngineTest,
                         ::testing::Values(AudioEngine::Backend::Automatic, AudioEngine::Backend::Silent),
                         [](const auto& param) {
                             return param.param == AudioEngine::Backend::Silent ? "Silent" : "Automatic";
                         });

TEST(AudioEngineDeviceTest, ASecondEngineIsSilentWhileTheFirstHoldsTheDevice) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Held by pointer so that it can be destroyed while second is still alive; second is silent
    // and must not keep the device from third.
    auto first = std::make_unique<AudioEngine>();
    AudioEngine second;
    EXPECT_TRUE(second.isSilent());
    // If first found no device either, there is nothing to hand over and the rest is skipped.
    if (!first->isSilent()) {
        first.reset();
        AudioEngine third;
        EXPECT_FALSE(third.isSilent()) << "the device is free again once its holder is gone";
    }
}

}  // namespace
