/*
 * Checks the audio player's main clip, its overlapping one-shots, its bounded event list and the
 * calls it makes to an installed output, along with the global listener volume. Time moves only
 * through update, so playback is followed without a sound device. The output and the listener
 * volume are shared by the whole process, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/audio/AudioPlayer.h"
#include "engine/audio/Listener.h"

namespace eng {
namespace {

struct FakeOutput : AudioOutput {
    std::vector<std::string> log;
    void onPlay(const std::string& clip, float volume, bool loop) override {
        // Volume is logged as a whole percentage, which keeps float rounding out of the compared
        // text.
        log.push_back("play " + clip + " " + std::to_string(static_cast<int>(std::lround(volume * 100))) +
                      (loop ? " loop" : ""));
    }
    void onStop(const std::string& clip) override { log.push_back("stop " + clip); }
};

class AudioPlayerTest : public ::testing::Test {
protected:
    // The output is a global pointer to an object local to a test; it must be cleared even when a
    // failed ASSERT leaves the test early.
    void TearDown() override { setAudioOutput(nullptr); }
    AudioPlayer src;
    AudioClipRef music = makeAudioClip("music", 2.f);
    AudioClipRef roar = makeAudioClip("roar", 0.5f);
};

TEST_F(AudioPlayerTest, OneShotPlaysOverTheClipWithoutReplacingIt) {
    src.clip = music;
    src.play();
    src.playOneShot(roar);
    EXPECT_EQ(src.clip, music);
    EXPECT_TRUE(src.isPlayingMain());
    EXPECT_EQ(src.activeOneShots(), 1u);
    ASSERT_EQ(src.events().size(), 2u);
    EXPECT_EQ(src.events()[0].clip, "music");
    EXPECT_FALSE(src.events()[0].oneShot);
    EXPECT_EQ(src.events()[1].clip, "roar");
    EXPECT_TRUE(src.events()[1].oneShot);

    // 0.6 s outlasts the 0.5 s roar but not the 2 s music, which ends at 2.1 s with the next
    // update.
    src.update(0.6f);
    EXPECT_EQ(src.activeOneShots(), 0u);
    EXPECT_TRUE(src.isPlaying());
    src.update(1.5f);
    EXPECT_FALSE(src.isPlaying());

    // Only a one-shot sounding still counts as playing.
    src.playOneShot(roar);
    EXPECT_TRUE(src.isPlaying());
    EXPECT_FALSE(src.isPlayingMain());
    src.stop();
    EXPECT_FALSE(src.isPlaying());
}

TEST_F(AudioPlayerTest, PlaybackEndsAfterTheLengthUnlessLooping) {
    src.clip = roar;
    src.play();
    src.update(0.4f);
    EXPECT_TRUE(src.isPlaying());
    // 0.4 + 0.1 reaches the 0.5 s length exactly, and that already counts as ended.
    src.update(0.1f);
    EXPECT_FALSE(src.isPlaying());

    src.loop = true;
    src.play();
    // 1.3 s is two full rounds of 0.5 s and 0.3 s into the third.
    src.update(1.3f);
    EXPECT_TRUE(src.isPlaying());
    EXPECT_NEAR(src.time(), 0.3f, 1e-5f);

    src.play();  // restarts
    EXPECT_EQ(src.time(), 0.f);
}

TEST_F(AudioPlayerTest, NullClipsAreIgnoredAndTheRingIsBounded) {
    // No clip has been set yet.
    src.play();
    src.playOneShot(nullptr);
    EXPECT_FALSE(src.isPlaying());
    EXPECT_EQ(src.playCount(), 0u);

    // More plays than the list holds: its size stops at the capacity while playCount goes on to
    // 70.
    for (int i = 0; i < 70; ++i) src.playOneShot(roar);
    EXPECT_EQ(src.events().size(), AudioPlayer::kEventCapacity);
    EXPECT_EQ(src.playCount(), 70u);
}

TEST_F(AudioPlayerTest, OutputSinkHearsPlayAndStop) {
    FakeOutput out;
    setAudioOutput(&out);
    src.clip = music;
    src.volume = 0.5f;
    src.loop = true;
    src.play();
    // The one-shot's own volume multiplies the player's: 0.5 * 0.5 is logged as 25.
    src.playOneShot(roar, 0.5f);
    src.stop();
    EXPECT_EQ(out.log, (std::vector<std::string>{"play music 50 loop", "play roar 25", "stop music", "stop roar"}));
    setAudioOutput(nullptr);
    src.play();
    EXPECT_EQ(out.log.size(), 4u);
}

TEST(Listener, VolumeIsClamped) {
    EXPECT_EQ(Listener::volume(), 1.f);
    const std::pair<float, float> cases[] = {
        {0.4f, 0.4f}, {-1.f, 0.f}, {7.f, 1.f}, {std::numeric_limits<float>::quiet_NaN(), 0.f}};
    for (auto [in, want] : cases) {
        Listener::setVolume(in);
        EXPECT_EQ(Listener::volume(), want) << in;
    }
    // The volume is static and would otherwise stay at 0 after the NaN case.
    Listener::setVolume(1);
}

}  // namespace
}  // namespace eng
