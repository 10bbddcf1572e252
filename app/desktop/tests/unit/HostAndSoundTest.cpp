// Advert screens pay only for watched videos; clip sounds follow length, loop and volume.

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "app/desktop/DesktopApp.h"
#include "app/desktop/HostOverlay.h"
#include "app/desktop/ToneMixer.h"

namespace {

// Runs a zero-length host update before reading, so an answer that only comes out on an update is
// counted while no simulated time passes.
std::vector<eng::HostMessage> messagesAfter(eng::SimulatedHost& h) {
    h.update(0);
    return h.takeMessages();
}

TEST(HostOverlay, RewardedVideoPaysOnlyWhenWatchedToTheEnd) {
    eng::SimulatedHost host;
    desk::HostOverlay ov;
    // The 2 is the watching time a video needs: 1.5 falls short below, and an update of exactly 2
    // counts as watched.
    ov.attach(host, 2.f);

    host.call("GameVideo1", {"1"});
    ASSERT_TRUE(ov.active());
    EXPECT_EQ(ov.current()->kind, desk::HostOverlay::Kind::Video);
    ov.update(1.5f);
    EXPECT_FALSE(ov.watched());
    ov.close();  // closed early: abandoned, the game hears nothing
    EXPECT_FALSE(ov.active());
    EXPECT_TRUE(messagesAfter(host).empty());
    EXPECT_EQ(host.pendingVideos(), 0);

    host.call("GameVideo1", {"1"});
    // Left alone the host never answers by itself: the screen decides.
    host.update(100);
    EXPECT_TRUE(host.takeMessages().empty());
    ov.update(2.f);
    EXPECT_TRUE(ov.watched());
    ov.close();
    auto msgs = messagesAfter(host);
    // Exactly one message: the abandoned first video adds no late payment, and the reply carries
    // the same "1" the call was made with.
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0], (eng::HostMessage{"AdSuccessCallBack", "1"}));
}

TEST(HostOverlay, InterstitialsAreSkippedUnlessAskedForThenQueueAndCloseAtOnce) {
    eng::SimulatedHost host;
    desk::HostOverlay ov;
    ov.attach(host);
    host.call("ChaPing", {});
    host.call("BtnChaPing", {});
    EXPECT_FALSE(ov.active());
    EXPECT_EQ(ov.skippedInterstitials(), 2);
    ov.detach();

    // The third argument lets interstitials open a screen; without it the two calls above were
    // only counted as skipped.
    ov.attach(host, 2.f, true);
    host.call("ChaPing", {});
    host.call("BtnChaPing", {});
    host.call("KeFu", {});  // not an advert: no screen
    // Two screens are waiting, so this close brings up the second and the next one empties the
    // queue. No update runs in between: an interstitial needs no watching time.
    ov.close();
    ASSERT_TRUE(ov.active());
    EXPECT_EQ(ov.current()->kind, desk::HostOverlay::Kind::Interstitial);
    ov.close();
    EXPECT_FALSE(ov.active());
    EXPECT_TRUE(messagesAfter(host).empty());
    ov.detach();
    host.call("ChaPing", {});
    EXPECT_FALSE(ov.active());
}

TEST(HostOverlay, AVideoOfTheDesktopsOwnPaysItsRewardOnlyWhenWatched) {
    eng::SimulatedHost host;
    desk::HostOverlay ov;
    ov.attach(host, 2.f);
    int paid = 0;
    ov.showVideo([&] { ++paid; });
    ASSERT_TRUE(ov.active());
    EXPECT_EQ(ov.current()->kind, desk::HostOverlay::Kind::Video);
    ov.update(1.f);
    ov.close();
    EXPECT_EQ(paid, 0);
    ov.showVideo([&] { ++paid; });
    ov.update(2.f);
    ov.close();
    // One, not two: the callback of the abandoned video was dropped, not kept for the next close.
    EXPECT_EQ(paid, 1);
    EXPECT_FALSE(ov.active());
    // The host was never asked for anything.
    EXPECT_TRUE(host.calls().empty());
}

float rms(const std::vector<float>& v) {
    double s = 0;
    for (float x : v) s += double(x) * x;
    // Dividing by at least 1 makes an empty buffer give 0 instead of 0/0.
    return static_cast<float>(std::sqrt(s / std::max<size_t>(v.size(), 1)));
}

TEST(ToneMixer, ClipsSoundForTheirLengthLoopsLastAndVolumeScales) {
    desk::ToneMixer mix(8000);
    std::vector<float> buf(800);  // 0.1 s
    mix.play("roar", 0.3f, 1, false);
    mix.mix(buf.data(), 800, 1);
    float loud = rms(buf);
    EXPECT_GT(loud, 0.02f);
    mix.mix(buf.data(), 800, 0.25f);
    // A steady tone at a quarter of the volume would only equal this bound; the strict comparison
    // needs the decay as well.
    EXPECT_LT(rms(buf), loud * 0.25f);  // quieter: master volume and the decay
    mix.mix(buf.data(), 800, 1);
    mix.mix(buf.data(), 800, 1);  // 0.4 s: past the clip
    EXPECT_EQ(mix.voices(), 0u);
    EXPECT_LT(rms(buf), 1e-3f);

    mix.play("river", 0.2f, 1, true);
    // Ten buffers of 0.1 s play 1 s, five times the 0.2 s clip, so only looping can keep the
    // voice.
    for (int i = 0; i < 10; ++i) mix.mix(buf.data(), 800, 1);
    EXPECT_EQ(mix.voices(), 1u);
    EXPECT_GT(rms(buf), 0.f);
    mix.mix(buf.data(), 800, 0);  // listener volume 0: silence, voice kept
    // The buffer still held sound from the loop above, so a zero here shows that mix() overwrites
    // it rather than adding to it.
    EXPECT_FLOAT_EQ(rms(buf), 0);
    mix.stop("river");
    EXPECT_EQ(mix.voices(), 0u);
    // A name always sounds the same.
    EXPECT_EQ(desk::ToneMixer::pitchOf("roar"), desk::ToneMixer::pitchOf("roar"));
}

}  // namespace
