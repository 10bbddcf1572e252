/*
 * Covers two ways of animating the player: one plays named clips, the other feeds parameters to a
 * state machine. Tests set stick axes and buttons, step the world and read the clip or parameter
 * along with the run flag and energy. Most switch off the motor's control, so the animal stays in
 * place while its animation still reacts to the stick. Energy changes by a fixed amount per frame,
 * so the number of steps decides the expected values.
 */
#include "player/PlayerAnimationC.h"

#include <gtest/gtest.h>

#include "tests/player/PlayerScene.h"

namespace prowl::test {
namespace {

// One stick direction with run mode on and too little energy, and what a single frame should make
// of it.
struct RunCase {
    const char* name;
    float h, v;
    bool changeAfter;
    const char* clip;  // last clip asked for; "" = nothing new this frame
};

class LegacyRunAtLowEnergy : public ::testing::TestWithParam<RunCase> {};

// Going forward ends run mode and plays the walk clip; going sideways leaves the mode on and asks
// for no clip at all.
TEST_P(LegacyRunAtLowEnergy, ForwardDropsToWalkSidewaysDoesNothing) {
    const RunCase& k = GetParam();
    eng::test::TestWorld tw;
    PlayerScene s(tw, Anim::Legacy);
    s.motor->canControl = false;  // keep the animal in place
    s.legacy->change = true;
    s.status->mana = 4.99f;
    eng::touch().setAxis("Horizontal", k.h);
    eng::touch().setAxis("Vertical", k.v);
    // lastPlayed() would still name an older clip when nothing new is asked for, so the sideways
    // cases compare the event count instead.
    uint64_t before = s.anim->player().eventCount();
    tw.step();
    EXPECT_EQ(s.legacy->change, k.changeAfter);
    if (*k.clip) EXPECT_EQ(s.anim->player().lastPlayed(), k.clip);
    else EXPECT_EQ(s.anim->player().eventCount(), before);
}

INSTANTIATE_TEST_SUITE_P(Energy, LegacyRunAtLowEnergy,
                         ::testing::Values(RunCase{"Forward", 0, 1, false, "walk"}, RunCase{"Right", 1, 0, true, ""},
                                           RunCase{"Left", -1, 0, true, ""}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(PlayerAnimationC, ClipsFollowStickGroundAndWater) {
    eng::test::TestWorld tw;
    PlayerScene s(tw, Anim::Legacy);
    s.motor->canControl = false;
    EXPECT_FALSE(s.atk->useStateMachine);
    // Checks the layer the script gave the hurt clip during set-up.
    EXPECT_EQ(s.anim->state("hurt")->layer, PlayerAnimationC::kHurtLayer);
    // The cases run in order in one world. An axis at 0.1 still counts as rest while 0.5 selects a
    // direction, and water wins over both the stick and standing still.
    struct {
        float h, v;
        bool water;
        const char* clip;
    } cases[] = {{0, 0, false, "idle"},     {0.1f, 0.1f, false, "idle"}, {0.5f, 0, false, "right"},
                 {-0.5f, 0, false, "left"}, {0, 0.5f, false, "walk"},    {0, -0.5f, false, "back"},
                 {0, -0.5f, true, "swim"},  {0, 0, true, "swim"}};
    for (const auto& k : cases) {
        Enterwater::swim = k.water;
        eng::touch().setAxis("Horizontal", k.h);
        eng::touch().setAxis("Vertical", k.v);
        tw.step();
        EXPECT_EQ(s.anim->player().lastPlayed(), k.clip) << k.h << "," << k.v << " water " << k.water;
    }
}

TEST(PlayerAnimationC, RunModeSpendsEnergyAndRestRefillsIt) {
    eng::test::TestWorld tw;
    PlayerScene s(tw, Anim::Legacy);
    s.motor->canControl = false;
    s.status->mana = 50;
    eng::touch().press("Run");
    eng::touch().setAxis("Vertical", 1);
    tw.step();
    EXPECT_TRUE(s.legacy->change);
    EXPECT_EQ(s.anim->player().lastPlayed(), "run");
    // One running frame costs 0.04: 50 - 0.04 = 49.96.
    EXPECT_NEAR(s.status->mana, 49.96f, 1e-4f);
    eng::touch().setAxis("Vertical", 0);
    tw.step();
    // One frame at rest gives back 0.06, even with the Run button still pressed: 49.96 + 0.06 =
    // 50.02.
    EXPECT_NEAR(s.status->mana, 50.02f, 1e-4f);
}

TEST(PlayerAnimationC, AirborneShowsIdle) {
    eng::test::TestWorld tw;
    PlayerScene s(tw, Anim::Legacy);
    // With the ground gone the player falls. The stick is pushed forward, which would show "walk"
    // on land, so "idle" can only come from being airborne.
    s.ground->setActive(false);
    eng::touch().setAxis("Vertical", 1);
    tw.step(3);
    EXPECT_EQ(s.anim->player().lastPlayed(), "idle");
}

TEST(PlayerStateMachineAnimationC, FeedsBlendParametersAndKeepsThemOnDiagonals) {
    eng::test::TestWorld tw;
    PlayerScene s(tw, Anim::StateMachine);
    s.motor->canControl = false;
    EXPECT_TRUE(s.atk->useStateMachine);
    s.status->mana = 50;
    eng::touch().setAxis("Vertical", 0.3f);
    eng::touch().setAxis("Horizontal", 0.2f);
    tw.step();
    // The state machine script sets the motor's limit itself: 5 in walk mode and 10 in run mode,
    // as checked further down.
    EXPECT_FLOAT_EQ(s.motor->movement.maxForwardSpeed, 5);
    EXPECT_FLOAT_EQ(s.animator->getFloat("Forward"), 0.3f);
    EXPECT_FLOAT_EQ(s.animator->getFloat("Turn"), 0.2f);
    // Walking refills energy too, by the same 0.06 per frame.
    EXPECT_NEAR(s.status->mana, 50.06f, 1e-4f);

    // Walk mode, both axes at 0.4 or more: the previous values stay.
    eng::touch().setAxis("Vertical", 0.5f);
    eng::touch().setAxis("Horizontal", 0.5f);
    tw.step();
    // Keeping 0.3 although the stick is at 0.5 shows that this frame wrote nothing.
    EXPECT_FLOAT_EQ(s.animator->getFloat("Forward"), 0.3f);

    // Run mode writes them and spends energy while moving.
    eng::touch().press("Run");
    tw.step();
    EXPECT_TRUE(s.sm->change);
    EXPECT_FLOAT_EQ(s.motor->movement.maxForwardSpeed, 10);
    EXPECT_FLOAT_EQ(s.animator->getFloat("Forward"), 0.5f);
    // Three frames add up here: two walking ones give 50 + 2 × 0.06 = 50.12, and the running one
    // takes 0.04.
    EXPECT_NEAR(s.status->mana, 50.08f, 1e-4f);
}

TEST(PlayerStateMachineAnimationC, FlinchMirrorsIntoHurtAndSkipsMovement) {
    eng::test::TestWorld tw;
    PlayerScene s(tw, Anim::StateMachine);
    s.atk->Flinch({0, 0, -1});
    tw.step();
    EXPECT_TRUE(s.animator->getBool("hurt"));
    // The flinch is over within 0.3 s, and the animator flag has to fall with it rather than stay
    // set.
    tw.stepSeconds(0.3f);
    EXPECT_FALSE(s.animator->getBool("hurt"));
}

TEST(PlayerStateMachineAnimationC, AirbornePlaysLandingEveryFrame) {
    eng::test::TestWorld tw;
    PlayerScene s(tw, Anim::StateMachine);
    s.ground->setActive(false);
    // After several frames in the air the state must still be "Landing", not just on the first
    // one.
    tw.step(3);
    EXPECT_TRUE(s.sm->jumping);
    EXPECT_EQ(s.animator->currentState(0), "Landing");
}

}  // namespace
}  // namespace prowl::test
