/*
 * Drives a ClipPlayer by hand, with update taking the seconds to advance, and checks which clips
 * run, at what time and weight, and what history they leave. Clips on one layer replace or blend
 * with each other, while those on another layer are left alone. Calls record events and set
 * lastPlayed at once; weights and times move only in update.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/anim/ClipPlayer.h"

namespace eng {
namespace {

using Wrap = AnimationClip::Wrap;

class ClipPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        p.addClip("idle", 1.0f);
        p.addClip("walk", 1.0f);
        p.addClip("attack", 0.5f, Wrap::Once);
        p.addClip("die", 2.0f, Wrap::ClampForever);
        p.addClip("hurt", 0.4f, Wrap::Once);
        // The other clips stay on the default layer, so hurt neither stops them nor is stopped by
        // them.
        p.state("hurt")->layer = 5;
    }
    float weight(const char* n) { return p.state(n)->weight; }
    ClipPlayer p;
};

TEST_F(ClipPlayerTest, CrossFadeBlendsWithinLayerAndLeavesHigherLayersAlone) {
    p.play("idle");
    p.update(0.5f);
    p.play("hurt");
    p.crossFade("walk", 0.2f);
    EXPECT_EQ(p.events().back().kind, ClipEvent::CrossFade);
    EXPECT_FLOAT_EQ(p.events().back().fade, 0.2f);
    EXPECT_TRUE(p.isPlaying("walk"));  // fading in counts as playing before any update

    // Half of the 0.2 s fade has passed, so both weights are 0.5. The second half brings walk to 1
    // and disables idle.
    p.update(0.1f);
    EXPECT_NEAR(weight("walk"), 0.5f, 1e-5f);
    EXPECT_NEAR(weight("idle"), 0.5f, 1e-5f);
    EXPECT_TRUE(p.isPlaying("idle"));
    EXPECT_EQ(p.topClip(), "hurt");  // higher layer wins over both blending clips
    EXPECT_FLOAT_EQ(weight("hurt"), 1.f);

    p.update(0.1f);
    EXPECT_NEAR(weight("walk"), 1.f, 1e-5f);
    EXPECT_FALSE(p.isPlaying("idle"));
    EXPECT_FALSE(p.state("idle")->enabled);
    EXPECT_TRUE(p.isPlaying("hurt"));
    EXPECT_EQ(p.lastPlayed(), "walk");

    // Once hurt ends, the layer-0 clip is what the renderer poses.
    p.update(0.3f);
    EXPECT_FALSE(p.isPlaying("hurt"));
    EXPECT_EQ(p.topClip(), "walk");
}

// A tenth into the fade walk has the smaller weight, yet it is the top clip: within a layer the
// newest state counts, not the heaviest.
TEST_F(ClipPlayerTest, TopClipPrefersTheNewestStateOfALayerWhileBlending) {
    p.play("idle");
    p.crossFade("walk");
    p.update(ClipPlayer::kDefaultFade * 0.1f);
    EXPECT_GT(weight("idle"), weight("walk"));
    EXPECT_EQ(p.topClip(), "walk");
}

TEST_F(ClipPlayerTest, CrossFadeKeepsTheTimeOfAStateAlreadyPlaying) {
    p.play("walk");
    p.update(0.4f);
    p.crossFade("walk", 0.2f);
    EXPECT_NEAR(p.state("walk")->time, 0.4f, 1e-6f);
    EXPECT_FLOAT_EQ(weight("walk"), 1.f);

    // Coming back while it is still fading out resumes from the current weight and time.
    p.crossFade("idle", 0.2f);
    p.update(0.1f);
    // walk had dropped to 0.5 and goes on from there. Its clock kept running during the fade, from
    // 0.4 to 0.5.
    p.crossFade("walk", 0.2f);
    EXPECT_NEAR(p.state("walk")->time, 0.5f, 1e-6f);
    p.update(0.1f);
    EXPECT_NEAR(weight("walk"), 0.75f, 1e-5f);  // 0.5 -> 1 over 0.2 s
}

TEST_F(ClipPlayerTest, PlayStopsOnlyTheSameLayerAndDoesNotRewindARunningClip) {
    p.play("hurt");
    p.play("idle");
    p.update(0.2f);
    p.play("walk");
    EXPECT_FALSE(p.isPlaying("idle"));
    EXPECT_EQ(p.state("idle")->weight, 0.f);
    EXPECT_TRUE(p.isPlaying("hurt"));
    EXPECT_FLOAT_EQ(weight("walk"), 1.f);

    p.update(0.2f);
    // Repeating play on a running clip must not rewind it, or a clip requested every frame would
    // stay stuck at its first one.
    p.play("walk");  // called every frame by the game
    EXPECT_NEAR(p.state("walk")->time, 0.2f, 1e-6f);
}

TEST_F(ClipPlayerTest, PlayQueuedNowRestartsAndStopsTheLayer) {
    p.play("idle");
    p.crossFade("walk", 0.2f);
    p.play("attack");
    p.update(0.3f);
    // attack is only 0.3 s into its 0.5 s, so it is still running. Unlike play, playQueuedNow
    // rewinds it anyway.
    p.playQueuedNow("attack");
    EXPECT_EQ(p.state("attack")->time, 0.f);
    EXPECT_FALSE(p.isPlaying("idle"));
    EXPECT_FALSE(p.isPlaying("walk"));
    EXPECT_EQ(p.events().back().kind, ClipEvent::PlayQueued);
}

// A Once clip stops at its end, and ClampForever holds the last moment and still counts as
// playing. A looping clip keeps counting whole rounds: 1 s at speed 1.5 in a 1 s clip gives 1.5,
// not 0.5.
TEST_F(ClipPlayerTest, WrapModesAtTheEndOfTheClip) {
    p.play("attack");
    p.update(0.3f);
    EXPECT_NEAR(p.normalizedTime("attack"), 0.6f, 1e-5f);
    p.update(0.3f);
    EXPECT_FALSE(p.isPlaying("attack"));
    EXPECT_FALSE(p.isPlaying());
    p.play("attack");  // a finished Once clip starts over
    EXPECT_EQ(p.state("attack")->time, 0.f);

    p.play("die");
    p.update(5.f);
    EXPECT_TRUE(p.isPlaying("die"));
    EXPECT_FLOAT_EQ(p.normalizedTime("die"), 1.f);

    p.state("walk")->speed = 1.5f;
    p.play("walk");
    p.update(1.f);
    EXPECT_TRUE(p.isPlaying("walk"));
    EXPECT_NEAR(p.normalizedTime("walk"), 1.5f, 1e-5f);
}

TEST_F(ClipPlayerTest, UnknownNamesAreIgnored) {
    p.play("idle");
    auto before = p.eventCount();
    p.play("nope");
    p.crossFade("nope", 0.2f);
    p.playQueuedNow("nope");
    p.stop("nope");
    EXPECT_EQ(p.eventCount(), before);
    EXPECT_EQ(p.lastPlayed(), "idle");
    EXPECT_EQ(p.state("nope"), nullptr);
    EXPECT_FALSE(p.isPlaying("nope"));
    EXPECT_EQ(p.normalizedTime("nope"), 0.f);
    EXPECT_TRUE(p.isPlaying("idle"));
    p.addClip(nullptr);
    EXPECT_FALSE(p.has(""));
}

TEST_F(ClipPlayerTest, StopAllAndTheBoundedEventRing) {
    p.play("idle");
    p.play("hurt");
    p.stopAll();
    EXPECT_FALSE(p.isPlaying());
    EXPECT_EQ(p.topClip(), "");
    EXPECT_EQ(p.events().back().kind, ClipEvent::Stop);

    for (int i = 0; i < 100; ++i) p.play(i % 2 ? "idle" : "walk");
    EXPECT_EQ(p.events().size(), ClipPlayer::kEventCapacity);
    // The total counts events that the ring has already dropped: 2 plays, a stop for each of the 2
    // running clips and the 100 plays of the loop.
    EXPECT_EQ(p.eventCount(), 104u);
    EXPECT_EQ(p.events().back().clip, "idle");
}

// The history and lastPlayed name clips by the player's own copy of the name: a copy must
// keep reading them after the original is gone (the sanitizers see a stale name).
TEST_F(ClipPlayerTest, ACopyKeepsItsHistoryAfterTheOriginalIsGone) {
    // Long enough to need its own heap memory, so that a leftover reference to the original's name
    // would point to freed storage.
    const std::string longName = "a clip name too long for a short string";
    p.addClip(longName, 1.0f);
    p.play("idle");
    p.crossFade(longName, 0.1f);
    auto original = std::make_unique<ClipPlayer>(p);
    ClipPlayer copy(*original);
    ClipPlayer assigned;
    assigned = *original;
    original.reset();
    for (const ClipPlayer* c : {&copy, &assigned}) {
        ASSERT_EQ(c->events().size(), p.events().size());
        EXPECT_EQ(c->events()[0].clip, "idle");
        EXPECT_EQ(c->events().back().clip, longName);
        EXPECT_EQ(c->lastPlayed(), longName);
    }
    copy.play("walk");
    EXPECT_EQ(copy.lastPlayed(), "walk");
    EXPECT_EQ(ClipPlayer().lastPlayed(), "");
}

}  // namespace
}  // namespace eng
