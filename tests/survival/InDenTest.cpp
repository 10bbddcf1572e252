// The den: the entrance flag and panel, and the three rest toggles on the player and its
// family (clips played, controls and AIs switched).
#include "survival/InDen.h"

#include <gtest/gtest.h>

#include "ai/AIfriendC.h"
#include "engine/components/Animation.h"
#include "engine/components/Physics.h"
#include "player/PlayerAnimationC.h"
#include "survival/enterINDen.h"
#include "tests/support/TestWorld.h"

using namespace prowl;

namespace {

// Models carry the clip players; the animals carry the components the den switches off.
struct DenScene {
    eng::test::TestWorld tw;
    InDen* den = nullptr;
    eng::Animation* anims[3] = {};  // player, mate, child
    eng::GameObject* panel = nullptr;
    eng::GameObject* controls = nullptr;

    DenScene() {
        const char* models[] = {"PlayerModel", "MateModel", "ChildModel"};
        for (int i = 0; i < 3; ++i) {
            anims[i] = &tw.object(models[i]).addComponent<eng::Animation>();
            // Every model gets all six clips, so a test can tell the three toggles apart by the
            // last clip played.
            for (const char* clip : {"StartRest", "EndRest", "Go To Sleep", "Rest", "End Rest", "Idle"})
                anims[i]->player().addClip(clip, 1.f);
        }
        eng::GameObject& master = tw.object("Player");
        eng::GameObject& mateObj = tw.object("Mate");
        eng::GameObject& childObj = tw.object("Child");
        panel = &tw.object("DenPanel");
        controls = &tw.object("Controls");

        den = &tw.object("Den").addComponent<InDen>();
        den->Playeranim = anims[0];
        den->Mateanim = anims[1];
        den->Childanim = anims[2];
        den->player = &master.addComponent<PlayerAnimationC>();
        den->mate = &mateObj.addComponent<AIfriendC>();
        den->child = &childObj.addComponent<AIfriendC>();
        den->mate->master = &master;
        den->child->master = &master;
        den->pati = panel;
        den->cfpp1 = controls;
        // Gives the new components a first frame before a test presses a toggle. The panel test
        // expects DenPanel to be hidden once this frame has run.
        tw.step();
    }

    // Puts a known clip on all three models, so that one skipped by a toggle can be recognised
    // afterwards.
    void playAll(const char* clip) {
        for (eng::Animation* a : anims) a->play(clip);
    }
    std::string last(int i) const { return anims[i]->player().lastPlayed(); }
    // True only when both AIs are on; false means that at least one of them is off.
    bool familyEnabled() const { return den->mate->enabled() && den->child->enabled(); }
};

}  // namespace

// sleep() is a toggle: the first press puts everyone to rest, the second wakes them. The first
// press also schedules the change to the sleeping clip one second later.
TEST(InDen, SleepHidesControlsStopsEveryoneAndFallsAsleepAfterASecond) {
    DenScene s;
    s.den->sleep();
    EXPECT_FALSE(s.controls->activeSelf());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.last(i), "StartRest");
    EXPECT_FALSE(s.den->player->enabled());
    EXPECT_FALSE(s.familyEnabled());

    // 1.05 s is 63 frames of 1/60 s, just past the one-second delay.
    s.tw.stepSeconds(1.05f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.last(i), "Go To Sleep");

    // This press comes after the delayed clip has played, so EndRest stays the last clip.
    s.den->sleep();
    EXPECT_TRUE(s.controls->activeSelf());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.last(i), "EndRest");
    EXPECT_TRUE(s.den->player->enabled());
    EXPECT_TRUE(s.familyEnabled());
}

// Waking does not cancel the clip scheduled by the first press. The wake-up comes at 0.5 s,
// EndRest still stands at 0.8 s, and by 1.1 s the delayed clip has replaced it on all three
// models.
TEST(InDen, WakingWithinTheFirstSecondStillEndsOnGoToSleep) {
    DenScene s;
    s.den->sleep();
    s.tw.stepSeconds(0.5f);
    s.den->sleep();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.last(i), "EndRest");
    s.tw.stepSeconds(0.3f);
    EXPECT_EQ(s.last(0), "EndRest");
    s.tw.stepSeconds(0.3f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.last(i), "Go To Sleep");
}

TEST(InDen, StayAndSitTogglePlayTheirClipsAndHoldTheFamily) {
    struct Case {
        const char* name;
        // A pointer to member lets the same steps drive both toggles.
        void (InDen::*press)();
        // Whether the toggle also plays its clips on the player's model: sit does, stay leaves
        // that model alone.
        bool playerToo;
        const char* onClip;
        const char* offClip;
    };
    for (const Case& c : {Case{"stay", &InDen::stayinDen, false, "StartRest", "EndRest"},
                          Case{"sit", &InDen::SitinDen, true, "Rest", "End Rest"}}) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, so the toggle starts switched off and no clips carry over.
        DenScene s;
        // The stay case compares the player's model with this clip before and after both presses.
        s.playAll("Idle");
        (s.den->*c.press)();
        EXPECT_EQ(s.last(0), c.playerToo ? c.onClip : "Idle");
        EXPECT_EQ(s.last(1), c.onClip);
        EXPECT_EQ(s.last(2), c.onClip);
        EXPECT_FALSE(s.familyEnabled());
        EXPECT_TRUE(s.den->player->enabled()) << "only sleep stops the player";
        EXPECT_TRUE(s.controls->activeSelf());

        (s.den->*c.press)();
        EXPECT_EQ(s.last(0), c.playerToo ? c.offClip : "Idle");
        EXPECT_EQ(s.last(1), c.offClip);
        EXPECT_EQ(s.last(2), c.offClip);
        EXPECT_TRUE(s.familyEnabled());
    }
}

// The entrance flag is one static shared by all doors, not a count of the volumes occupied.
// Leaving one door clears it although the animal is still inside the other, and three more frames
// there do not raise it again.
TEST(InDen, PanelFollowsTheEntranceAndHidesWhenLeavingOneOfTwoOverlappingVolumes) {
    DenScene s;
    EXPECT_FALSE(s.panel->activeSelf());
    // The boxes are 2 wide and centred at x = 0 and x = 1, so they cover -1 to 1 and 0 to 2. The
    // bear at 0.5 is in both; at 1.5 with radius 0.2 it spans 1.3 to 1.7, inside the second only.
    for (float x : {0.f, 1.f}) {
        eng::GameObject& door = s.tw.object("DenDoor", {x, 0, 0});
        auto& box = door.addComponent<eng::BoxCollider>();
        box.isTrigger = true;
        box.size = {2, 4, 2};
        door.addComponent<enterINDen>();
    }
    eng::GameObject& bear = s.tw.object("Bear", {0.5f, -1, 0});
    bear.setTag("Player");
    bear.addComponent<eng::CharacterController>().radius = 0.2f;
    s.tw.step(3);
    EXPECT_TRUE(enterINDen::denEntrance);
    EXPECT_TRUE(s.panel->activeSelf());

    bear.transform().setPosition({1.5f, -1, 0});  // out of the first door only
    s.tw.step(3);
    EXPECT_FALSE(enterINDen::denEntrance);
    EXPECT_FALSE(s.panel->activeSelf());
}
