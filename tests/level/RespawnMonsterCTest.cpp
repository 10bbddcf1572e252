// Short-lived reward objects: their removal time and the one-payment-per-meal reward.
#include "level/RespawnMonsterC.h"

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/store/Stores.h"
#include "level/DamagePopupC.h"
#include "level/Keys.h"
#include "survival/eatgameplay.h"
#include "tests/support/TestWorld.h"

using namespace prowl;

namespace {

std::vector<eng::GameObject*> popups() {
    std::vector<eng::GameObject*> out;
    eng::findAllWithTag("popup", out);
    return out;
}

}  // namespace

// Both rewards watch the same static flag. The first to see it clears it, so the second finds
// nothing and one meal pays once.
TEST(RespawnMonsterC, OneMealPaysOnePopupAndTwentyFiveCoinsWhateverTheCount) {
    eng::test::TestWorld tw;
    eng::GameObject& popup = tw.world().createInert("ExpPopup");
    popup.setTag("popup");
    popup.addComponent<DamagePopupC>();
    for (const char* n : {"RewardA", "RewardB"}) tw.object(n).addComponent<RespawnMonsterC>().popup = &popup;
    // Tests compare the change in balance, which makes the result independent of any coins already
    // held.
    const int before = eng::funds().balance(keys::Coins);

    eatgameplay::popshow = true;
    tw.step();

    ASSERT_EQ(popups().size(), 1u);
    EXPECT_EQ(popups()[0]->getComponent<DamagePopupC>()->damage, "Exp 10");
    EXPECT_EQ(eng::funds().balance(keys::Coins) - before, 25);
    EXPECT_FALSE(eatgameplay::popshow);

    tw.step(3);
    EXPECT_EQ(eng::funds().balance(keys::Coins) - before, 25) << "no flag, no pay";
}

// The flag is cleared before the missing popup stops the payment, so this meal's reward is lost
// and is not kept for a later frame.
TEST(RespawnMonsterC, WithoutAPopupTheFlagIsTakenButNothingIsPaid) {
    eng::test::TestWorld tw;
    tw.object("Reward").addComponent<RespawnMonsterC>();
    const int before = eng::funds().balance(keys::Coins);
    eatgameplay::popshow = true;
    tw.step();
    EXPECT_FALSE(eatgameplay::popshow);
    EXPECT_EQ(eng::funds().balance(keys::Coins), before);
}

TEST(RespawnMonsterC, ObjectIsRemovedFiveSecondsAfterItsDelay) {
    eng::test::TestWorld tw;
    eng::Ref<eng::GameObject> o = &tw.object("Corpse");
    // The delay is added to the fixed five seconds: 1 + 5 = 6. The object is still there at 5.9 s
    // and gone by 6.1 s.
    o->addComponent<RespawnMonsterC>().delay = 1;
    tw.stepSeconds(5.9f);
    EXPECT_TRUE(o);
    tw.stepSeconds(0.2f);
    EXPECT_FALSE(o);
}
