/*
 * Checks the motor's jump, walk and fall by driving a full player scene through simulated touch
 * input and reading back height, position and velocity. The world moves only when a test steps it,
 * so input must be set before the steps that should see it. Expected values come from simple
 * motion formulas with a gravity of 10, and tolerances cover the error of fixed frames.
 */
#include "player/CharacterMotorC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/player/PlayerScene.h"

namespace prowl::test {
namespace {

// Returns the highest y reached, not the gain over the start. The starting height counts too, so a
// caller that wants only the jump must begin once any earlier fall is over.
float peakAfter(eng::test::TestWorld& tw, PlayerScene& s, float seconds) {
    float peak = s.animal->transform().position().y;
    double end = tw.world().time().time + seconds;
    while (tw.world().time().time < end) {
        tw.step();
        peak = std::max(peak, s.animal->transform().position().y);
    }
    return peak;
}

TEST(CharacterMotorC, TappedJumpLeavesAtSqrt2hgAndReachesBaseHeight) {
    eng::test::TestWorld tw;
    PlayerScene s(tw, Anim::None);
    ASSERT_TRUE(s.motor->grounded);
    eng::touch().press("Jump");
    tw.step(3);
    eng::touch().release("Jump");
    ASSERT_TRUE(s.motor->jumping.jumping);
    // A jump at sqrt(20) = 4.47 m/s is in the air for about 2 × 4.47 / 10 = 0.9 s, so 1.2 s also
    // covers the landing checked below.
    float peak = peakAfter(tw, s, 1.2f);
    // v = sqrt(2 * 1 * 10); the one held step adds a little extra height.
    EXPECT_NEAR(s.motor->jumpVerticalSpeed(1), std::sqrt(20.f), 1e-5f);
    EXPECT_NEAR(peak, 1.0f, 0.25f);
    EXPECT_TRUE(s.motor->grounded);
}

TEST(CharacterMotorC, HoldingJumpGoesHigherAndDoesNotJumpAgainOnLanding) {
    eng::test::TestWorld tw;
    PlayerScene s(tw, Anim::None);
    eng::touch().press("Jump");
    float peak = peakAfter(tw, s, 2.5f);
    EXPECT_GT(peak, 1.8f);
    EXPECT_TRUE(s.motor->grounded);
    // Still held after landing: no second jump.
    float later = peakAfter(tw, s, 1.0f);
    // The player starts this window standing near height 0, so even a small hop would exceed the
    // limit.
    EXPECT_LT(later, 0.05f);
}

struct WindowCase {
    float pressAfterDrop;  // seconds after a drop from 1.25 m (about 0.5 s of fall)
    bool jumpsOnLanding;
};

class JumpWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(JumpWindow, APressJustBeforeLandingStillJumps) {
    eng::test::TestWorld tw;
    PlayerScene s(tw, Anim::None);
    s.animal->transform().setPosition({0, 1.25f, 0});
    // The motor still believes it stands on the ground after being moved by hand. Clearing the
    // flag and the velocity makes the fall start from rest: sqrt(2 × 1.25 / 10) = 0.5 s.
    s.motor->grounded = false;
    s.motor->movement.velocity = {};
    tw.stepSeconds(GetParam().pressAfterDrop);
    eng::touch().press("Jump");
    // Both cases reach 0.8 s, about 0.3 s after landing, before the peak is measured. The drop
    // height of 1.25 m therefore can't pass for a jump, while a real one is still in the air.
    tw.stepSeconds(0.8f - GetParam().pressAfterDrop);
    float peak = peakAfter(tw, s, 0.6f);
    EXPECT_EQ(peak > 0.5f, GetParam().jumpsOnLanding) << "peak " << peak;
}

INSTANTIATE_TEST_SUITE_P(Motor, JumpWindow, ::testing::Values(WindowCase{0.42f, true}, WindowCase{0.1f, false}));

TEST(CharacterMotorC, WalksAtTheEllipseSpeedAndStopsWithoutControl) {
    eng::test::TestWorld tw;
    PlayerScene s(tw, Anim::None);
    s.motor->movement.maxBackwardsSpeed = 2;
    EXPECT_FLOAT_EQ(s.motor->maxSpeedInDirection({0, 0, 1}), 6);
    EXPECT_FLOAT_EQ(s.motor->maxSpeedInDirection({0, 0, -1}), 2);
    EXPECT_FLOAT_EQ(s.motor->maxSpeedInDirection({1, 0, 0}), 6);

    eng::touch().setAxis("Vertical", -1);
    tw.stepSeconds(0.5f);
    // The first half second brings the motor up to speed; the second then measures 2 m/s × 0.5 s =
    // 1 m backwards.
    float z0 = s.animal->transform().position().z;
    tw.stepSeconds(0.5f);
    EXPECT_NEAR(z0 - s.animal->transform().position().z, 1.0f, 0.1f);

    s.motor->canControl = false;
    tw.stepSeconds(0.3f);  // ground friction: 30 m/s² brings 2 m/s to rest
    float z1 = s.animal->transform().position().z;
    tw.stepSeconds(0.3f);
    EXPECT_NEAR(s.animal->transform().position().z, z1, 1e-3f);
}

TEST(CharacterMotorC, FallSpeedIsCapped) {
    eng::test::TestWorld tw;
    PlayerScene s(tw, Anim::None);
    s.ground->setActive(false);
    // At 10 m/s² the cap of 20 m/s is reached after about 2 s, so 3 s leaves time to show that the
    // speed stays there.
    tw.stepSeconds(3.0f);
    EXPECT_NEAR(s.motor->movement.velocity.y, -20, 0.01f);
}

}  // namespace
}  // namespace prowl::test
