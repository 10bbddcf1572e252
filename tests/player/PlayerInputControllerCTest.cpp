#include "player/PlayerInputControllerC.h"

#include <gtest/gtest.h>

#include "engine/gui/Gui.h"
#include "tests/player/PlayerScene.h"

namespace prowl::test {
namespace {

using eng::Vec3;

void makeRoller(PlayerScene& s) {
    s.input->dodgeRollSetting.canDodgeRoll = true;
    s.input->dodgeRollSetting.dodgeForward = s.clip("rollF");
    s.input->dodgeRollSetting.dodgeBack = s.clip("rollB");
    s.input->dodgeRollSetting.dodgeLeft = s.clip("rollL");
    s.input->dodgeRollSetting.dodgeRight = s.clip("rollR");
}

void startSprint(eng::test::TestWorld& tw, PlayerScene& s) {
    eng::touch().setAxis("Vertical", 1);
    eng::touch().press("LeftShift");
    tw.step(2);
    ASSERT_TRUE(s.input->sprint);
}

TEST(PlayerInputControllerC, SprintUsesSprintSpeedThenWalkSpeedAfterItEnds) {
    eng::test::TestWorld tw;
    PlayerScene s(tw, Anim::None);
    // Until the first sprint ends, walking uses the motor's own limits.
    EXPECT_FLOAT_EQ(s.motor->movement.maxForwardSpeed, 6);

    startSprint(tw, s);
    tw.stepSeconds(0.5f);
    EXPECT_FLOAT_EQ(s.motor->movement.maxForwardSpeed, 2);
    EXPECT_FLOAT_EQ(s.motor->movement.maxSidewaysSpeed, 2);
    EXPECT_FLOAT_EQ(s.motor->movement.maxBackwardsSpeed, 6);  // never touched
    float z0 = s.animal->transform().position().z;
    tw.stepSeconds(0.5f);
    // With the defaults a sprint (2 m/s) is slower than walking (6 m/s).
    EXPECT_NEAR(s.animal->transform().position().z - z0, 1.0f, 0.15f);

    // Fire1 ends the sprint in the same frame (walk limits, refill started); with the
    // shift key still held the next sprint begins at once.
    eng::touch().press("Fire1");
    tw.step();
    EXPECT_TRUE(s.input->recover);
    EXPECT_FLOAT_EQ(s.motor->movement.maxForwardSpeed, 6);
    EXPECT_FLOAT_EQ(s.motor->movement.maxSidewaysSpeed, 6);
}

TEST(PlayerInputControllerC, RestartedSprintDrainsAtTheSingleRate) {
    eng::test::TestWorld tw;
    PlayerScene s(tw, Anim::None);
    startSprint(tw, s);
    eng::touch().press("Fire1");  // ends and, with shift held, restarts the sprint
    tw.step();
    eng::touch().release("Fire1");
    ASSERT_TRUE(s.input->sprint);
    float before = s.input->stamina;
    tw.stepSeconds(1.0f);
    EXPECT_NEAR(before - s.input->stamina, 20, 2);
}

TEST(PlayerInputControllerC, StaminaDrainsWhileSprintingAndRefillsAfterADelay) {
    eng::test::TestWorld tw;
    PlayerScene s(tw, Anim::None);
    startSprint(tw, s);
    tw.stepSeconds(1.0f);
    // One point per 0.04 s wait; at 60 fps each wait ends on the third frame (0.05 s).
    EXPECT_NEAR(s.input->stamina, 80, 2);
    EXPECT_FALSE(s.input->recover);

    eng::touch().release("LeftShift");
    tw.step();
    ASSERT_FALSE(s.input->sprint);
    tw.step(3);  // Dasher takes its last point after the wait in which the sprint ended
    const float drained = s.input->stamina;

    // Nothing comes back for the first 1.4 s of refill time.
    tw.stepSeconds(1.3f);
    EXPECT_FLOAT_EQ(s.input->stamina, drained);
    int firstFrame = -1;
    std::vector<int> pointFrames;
    float last = drained;
    for (int f = 0; f < 60; ++f) {
        tw.step();
        float gained = s.input->stamina - last;
        last = s.input->stamina;
        EXPECT_LE(gained, 1.0f) << "never more than one point per frame";
        if (gained > 0) {
            if (firstFrame < 0) firstFrame = f;
            pointFrames.push_back(f);
        }
    }
    ASSERT_GE(firstFrame, 0);
    EXPECT_LE(firstFrame, 8);  // ~1.4 s after the refill started
    ASSERT_GE(pointFrames.size(), 10u);
    // After the first point the refill needs only 0.02 s more each: one point per 0.02 s of
    // refill time, plus the frame that adds it (3 frames at 60 fps).
    for (size_t k = 1; k < pointFrames.size(); ++k) EXPECT_EQ(pointFrames[k] - pointFrames[k - 1], 3);
}

TEST(PlayerInputControllerC, RefillStopsAtMaxAndTheBarHides) {
    eng::test::TestWorld tw;
    PlayerScene s(tw, Anim::None);
    s.input->staminaGauge = std::make_shared<eng::Texture>();
    s.input->staminaBorder = std::make_shared<eng::Texture>();
    s.input->stamina = 99;
    s.input->recover = true;
    s.input->recoverStamina = 1.4f;
    tw.step();
    EXPECT_FLOAT_EQ(s.input->stamina, 100);
    EXPECT_FALSE(s.input->recover);
    EXPECT_TRUE(eng::gui::drawList().empty());

    s.input->stamina = 50;
    s.input->recover = true;
    s.input->recoverStamina = 0;
    tw.step();
    const auto& dl = eng::gui::drawList();
    ASSERT_EQ(dl.size(), 2u);
    int w = eng::screen::width(), h = eng::screen::height();
    EXPECT_EQ(dl[0].rect, (eng::Rect{float(w / 2 - 150), float(h - 120), 150, 10}));
    EXPECT_EQ(dl[1].rect, (eng::Rect{float(w / 2 - 153), float(h - 123), 306, 16}));
}

struct TapCase {
    const char* name;
    const char* firstAxis;
    float firstValue;
    int gapFrames;  // frames between the two press edges
    const char* secondAxis;
    float secondValue;
    bool rolls;
    Vec3 dir;
};

class DodgeTaps : public ::testing::TestWithParam<TapCase> {};

TEST_P(DodgeTaps, SecondTapInsideTheWindowRolls) {
    const TapCase& k = GetParam();
    eng::test::TestWorld tw;
    PlayerScene s(tw, Anim::Legacy, makeRoller);
    tapAxis(tw, k.firstAxis, k.firstValue);
    tw.step(k.gapFrames - 1);
    tapAxis(tw, k.secondAxis, k.secondValue);
    EXPECT_EQ(s.input->dodging, k.rolls);
    if (k.rolls) {
        EXPECT_EQ(s.input->dir, k.dir);
        EXPECT_TRUE(s.status->dodge);
        EXPECT_FALSE(s.motor->canControl);
    }
}

// At 60 fps: 3 frames = 0.05 s, 12 = 0.2 s, 20 = 0.33 s, 30 = 0.5 s.
INSTANTIATE_TEST_SUITE_P(
    Windows, DodgeTaps,
    ::testing::Values(TapCase{"Forward", "Vertical", 1, 12, "Vertical", 1, true, {0, 0, 1}},
                      TapCase{"Back", "Vertical", -1, 12, "Vertical", -1, true, {0, 0, -1}},
                      TapCase{"Left", "Horizontal", -1, 12, "Horizontal", -1, true, {-1, 0, 0}},
                      TapCase{"Right", "Horizontal", 1, 12, "Horizontal", 1, true, {1, 0, 0}},
                      TapCase{"VerticalTooSoon", "Vertical", 1, 3, "Vertical", 1, false, {}},
                      TapCase{"VerticalTooLate", "Vertical", 1, 30, "Vertical", 1, false, {}},
                      TapCase{"VerticalAt033", "Vertical", 1, 20, "Vertical", 1, true, {0, 0, 1}},
                      TapCase{"SideAt033IsTooLate", "Horizontal", 1, 20, "Horizontal", 1, false, {}},
                      // The stamp is shared: a forward tap opens the window for a side roll.
                      TapCase{"SharedStamp", "Vertical", 1, 12, "Horizontal", -1, true, {-1, 0, 0}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PlayerInputControllerC, TooQuickSecondTapRestampsSoAThirdTapRolls) {
    eng::test::TestWorld tw;
    PlayerScene s(tw, Anim::Legacy, makeRoller);
    tapAxis(tw, "Vertical", 1);
    tw.step(2);
    tapAxis(tw, "Vertical", 1);  // 0.05 s: too soon, stamps again
    EXPECT_FALSE(s.input->dodging);
    tw.step(11);
    tapAxis(tw, "Vertical", 1);
    EXPECT_TRUE(s.input->dodging);
}

TEST(PlayerInputControllerC, ForwardRollNeedsHorizontalAtZeroAndSideRollNeedsVerticalReleased) {
    eng::test::TestWorld tw;
    PlayerScene s(tw, Anim::Legacy, makeRoller);
    eng::touch().setAxis("Horizontal", 0.01f);
    tapAxis(tw, "Vertical", 1);
    tw.step(11);
    tapAxis(tw, "Vertical", 1);
    EXPECT_FALSE(s.input->dodging);
    eng::touch().setAxis("Horizontal", 0);
    tw.step(30);

    eng::touch().setAxis("Vertical", 0.5f);  // held: the "Vertical" button is down
    tw.step();
    tapAxis(tw, "Horizontal", 1);
    tw.step(11);
    tapAxis(tw, "Horizontal", 1);
    EXPECT_FALSE(s.input->dodging);
}

TEST(PlayerInputControllerC, RollWithStamina25LeavesZeroAndStartsTheRefill) {
    eng::test::TestWorld tw;
    PlayerScene s(tw, Anim::Legacy, makeRoller);
    s.input->stamina = 25;
    tapAxis(tw, "Vertical", 1);
    tw.step(11);
    Vec3 p0 = s.animal->transform().position();
    tapAxis(tw, "Vertical", 1);
    ASSERT_TRUE(s.input->dodging);
    EXPECT_FLOAT_EQ(s.input->stamina, 0);
    EXPECT_EQ(s.anim->player().lastPlayed(), "rollF");
    EXPECT_EQ(s.anim->state("rollF")->layer, PlayerInputControllerC::kRollLayer);

    tw.stepSeconds(0.55f);
    EXPECT_FALSE(s.input->dodging);
    EXPECT_FALSE(s.status->dodge);
    EXPECT_TRUE(s.motor->canControl);
    EXPECT_TRUE(s.input->recover);
    // 8 m/s for 0.5 s.
    EXPECT_NEAR(s.animal->transform().position().z - p0.z, 4.0f, 0.5f);
}

TEST(PlayerInputControllerC, NoRollBelow25Stamina) {
    eng::test::TestWorld tw;
    PlayerScene s(tw, Anim::Legacy, makeRoller);
    s.input->stamina = 24;
    tapAxis(tw, "Vertical", 1);
    tw.step(11);
    tapAxis(tw, "Vertical", 1);
    EXPECT_FALSE(s.input->dodging);
    EXPECT_FLOAT_EQ(s.input->stamina, 24);
}

TEST(PlayerInputControllerC, FrozenStopsMovementInput) {
    eng::test::TestWorld tw;
    PlayerScene s(tw, Anim::None);
    eng::touch().setAxis("Vertical", 1);
    tw.step();
    EXPECT_GT(s.motor->inputMoveDirection.z, 0.9f);
    s.status->freeze = true;
    tw.step();
    EXPECT_EQ(s.motor->inputMoveDirection, Vec3::zero());
}

}  // namespace
}  // namespace prowl::test
