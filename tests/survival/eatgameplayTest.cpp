/*
 * Checks that an animal near a body tagged ragdol is offered the eat button, turns to the body
 * while the button is held, and is paid once when the hold completes. The tests do not hold the
 * button: they write the static flags eat::press and eatgameplay::end themselves, step frames and
 * read the status, the flags and the body. Each test makes its own TestWorld, so it starts from
 * clean statics. The last test covers a separate pickup that raises a fuel flag when the player
 * touches it.
 */
#include "survival/eatgameplay.h"

#include <gtest/gtest.h>

#include "engine/components/Physics.h"
#include "engine/core/World.h"
#include "engine/ui/UI.h"
#include "level/StatusC.h"
#include "player/eat.h"
#include "survival/energy.h"
#include "tests/support/TestWorld.h"

namespace prowl::test {
namespace {

using eng::Vec3;

struct Meal {
    eng::test::TestWorld& tw;
    eng::GameObject& animal;
    StatusC& status;
    eatgameplay& eater;
    eng::GameObject& button;
    eng::GameObject& body;
    eng::Rigidbody& bodyRb;

    // References are initialised in the order they are declared, not the order of this list, so
    // animal must stay declared before status and eater, and body before bodyRb.
    Meal(eng::test::TestWorld& w, Vec3 bodyAt)
        : tw(w),
          animal(w.object("Animal")),
          status(animal.addComponent<StatusC>()),
          eater(animal.addComponent<eatgameplay>()),
          button(w.object("EatButton")),
          body(w.object("Body", bodyAt)),
          bodyRb(body.addComponent<eng::Rigidbody>()) {
        animal.setTag("Player");
        body.setTag("ragdol");
        // Without gravity and kinematic, the body stays where it was put. The meal test later
        // checks that eating has switched gravity on.
        bodyRb.useGravity = false;
        bodyRb.isKinematic = true;
        button.addComponent<eat>();
        eater.eatbtn = &button;
    }
};

// The animal stands at the origin, so the x coordinate is the distance. The limit is inclusive:
// 5.0 shows the button and 5.01 hides it.
TEST(eatgameplay, ButtonShowsUpToFiveUnits) {
    struct {
        float at;
        bool shown;
    } cases[] = {{5.0f, true}, {5.01f, false}, {1.f, true}};
    for (const auto& k : cases) {
        eng::test::TestWorld tw;
        Meal m(tw, {k.at, 0, 0});
        tw.step();
        EXPECT_EQ(m.button.activeSelf(), k.shown) << k.at;
    }
}

TEST(eatgameplay, CompletedMealGivesTheBonusOnTwoFramesAndOneReward) {
    eng::test::TestWorld tw;
    Meal m(tw, {2, 0, 0});
    m.status.health = 100;
    m.status.mana = 10;
    eat::press = true;
    tw.step();
    // Turned towards the body while the button is held.
    EXPECT_NEAR(m.animal.transform().forward().x, 1, 1e-3f);
    // The end flag pays nothing by itself. In the frame with press off, health stays at 100 and
    // the animal turns back to its identity rotation; payment starts once both flags are set.
    eatgameplay::end = true;
    eat::press = false;  // the hold completed...
    tw.step();
    EXPECT_EQ(m.status.health, 100);
    EXPECT_EQ(m.animal.transform().rotation(), eng::Quat::identity());
    eat::press = true;  // ...and the release set the flag again
    tw.step();
    EXPECT_TRUE(eatgameplay::popshow);
    EXPECT_TRUE(m.bodyRb.useGravity);
    eatgameplay::popshow = false;  // the experience popup consumes it
    // The second bonus frame. Over the two frames health goes from 100 to 140 and mana from 10 to
    // 50, a gain of 40 each, and both flags are cleared.
    tw.step();
    EXPECT_FALSE(eatgameplay::popshow) << "one reward flag per meal";
    EXPECT_EQ(m.status.health, 140);
    EXPECT_FLOAT_EQ(m.status.mana, 50);
    EXPECT_FALSE(eatgameplay::end);
    EXPECT_FALSE(eat::press);
    tw.step();
    EXPECT_EQ(tw.world().findWithTag("ragdol"), nullptr);
    EXPECT_EQ(m.eater.mealRewarded(), 0);
}

// The health limit is exclusive: at exactly 130 nothing is added. The second body is nearer, 1
// unit against 2, yet the one created first is eaten, so distance does not decide.
TEST(eatgameplay, NoBonusFrom130HealthAndOnlyTheFirstBodyIsEaten) {
    eng::test::TestWorld tw;
    Meal m(tw, {2, 0, 0});
    eng::GameObject& second = tw.object("Second", {1, 0, 0});
    second.setTag("ragdol");
    m.status.health = 130;
    eat::press = true;
    eatgameplay::end = true;
    tw.step(3);
    EXPECT_EQ(m.status.health, 130);
    EXPECT_FLOAT_EQ(m.status.mana, 100);
    EXPECT_EQ(tw.world().findWithTag("ragdol"), &second);
}

TEST(eatgameplay, CompletedHoldWithoutABodyClearsTheFlags) {
    eng::test::TestWorld tw;
    Meal m(tw, {2, 0, 0});
    eng::destroy(&m.body);
    // Lets the destruction take effect before the hold completes, so no body is left to find. The
    // flags must still be cleared, or they would carry over to the next body.
    tw.step();
    eat::press = true;
    eatgameplay::end = true;
    tw.step(2);
    EXPECT_FALSE(eatgameplay::end);
    EXPECT_FALSE(eat::press);
    EXPECT_FALSE(eatgameplay::popshow);
}

TEST(energy, PlayerTouchRaisesFuel) {
    eng::test::TestWorld tw;
    eng::GameObject& pickup = tw.object("Energy");
    pickup.addComponent<eng::BoxCollider>().isTrigger = true;
    pickup.addComponent<energy>();
    // Starts 5 units above the pickup, out of reach, so the flag is first seen unset; the move of
    // -5 then brings the animal onto it.
    eng::GameObject& animal = tw.object("Animal", {0, 5, 0});
    animal.setTag("Player");
    auto& cc = animal.addComponent<eng::CharacterController>();
    tw.step();
    EXPECT_FALSE(energy::fuel);
    cc.move({0, -5, 0});
    tw.step(2);
    EXPECT_TRUE(energy::fuel);
    EXPECT_TRUE(tw.log().contains("True"));
}

}  // namespace
}  // namespace prowl::test
