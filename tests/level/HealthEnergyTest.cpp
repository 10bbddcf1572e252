/*
 * Runs a status display against a live player and checks when it binds and how it follows. The
 * display looks up the "Player" tag one second after start, so a test must step past that before
 * it changes the status. From then on the texts show new values at once, while the bars close part
 * of the gap each frame.
 */
#include "level/HealthEnergy.h"

#include <gtest/gtest.h>

#include "level/StatusC.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

struct Hud {
    eng::test::TestWorld tw;
    StatusC* status = nullptr;
    HealthEnergy* hud = nullptr;

    Hud() {
        eng::GameObject& player = tw.object("Player");
        player.setTag("Player");
        status = &player.addComponent<StatusC>();
        eng::GameObject& h = tw.object("Hud");
        hud = &h.addComponent<HealthEnergy>();
        hud->healthSlider = &tw.object("HealthBar").addComponent<eng::Image>();
        hud->energySlider = &tw.object("EnergyBar").addComponent<eng::Image>();
        hud->hpText = &tw.object("HpText").addComponent<eng::Text>();
        hud->mpText = &tw.object("MpText").addComponent<eng::Text>();
    }
};

TEST(HealthEnergyTest, BindsToThePlayerTagOneSecondAfterStart) {
    Hud h;
    h.tw.stepSeconds(0.9f);
    EXPECT_FALSE(h.hud->statusC);
    EXPECT_EQ(h.hud->hpText->text, "");
    h.tw.stepSeconds(0.2f);
    EXPECT_EQ(h.hud->statusC.get(), h.status);
    EXPECT_EQ(h.hud->hpText->text, "100/100");
}

TEST(HealthEnergyTest, BarsEaseTowardTheStatusWhileTextsJump) {
    Hud h;
    h.tw.stepSeconds(1.1f);
    h.status->health = 50;
    h.status->mana = 37.9f;
    h.tw.step();
    // The share of the remaining gap closed in one frame. From a full bar toward 0.5 the first
    // step lands on 1 - 0.5 * t.
    const float t = h.tw.dt() * HealthEnergy::kEaseRate;
    EXPECT_FLOAT_EQ(h.hud->healthSlider->fillAmount(), 1.f - 0.5f * t);
    EXPECT_EQ(h.hud->hpText->text, "50/100");
    // The text drops the fraction of 37.9, but the bar keeps it and settles at 0.379.
    EXPECT_EQ(h.hud->mpText->text, "37/100");

    const float before = h.hud->healthSlider->fillAmount();
    h.tw.step();
    EXPECT_FLOAT_EQ(h.hud->healthSlider->fillAmount(), before + (0.5f - before) * t);
    h.tw.stepSeconds(10);
    EXPECT_NEAR(h.hud->healthSlider->fillAmount(), 0.5f, 1e-3);
    EXPECT_NEAR(h.hud->energySlider->fillAmount(), 0.379f, 1e-3);
}

TEST(HealthEnergyTest, MissingPlayerOrZeroMaximumLeavesTheBarsStill) {
    {
        Hud h;
        // Retagged before the first step, so the lookup finds nobody and the bars stay full.
        h.status->gameObject().setTag("Untagged");
        h.tw.stepSeconds(2);
        EXPECT_FALSE(h.hud->statusC);
        EXPECT_EQ(h.hud->healthSlider->fillAmount(), 1.f);
    }
    {
        Hud h;
        h.tw.stepSeconds(1.1f);
        // A zero maximum has no ratio to show, so the bar keeps its fill while the text still
        // prints both numbers.
        h.status->maxMana = 0;
        h.tw.step();
        EXPECT_EQ(h.hud->energySlider->fillAmount(), 1.f);
        EXPECT_EQ(h.hud->mpText->text, "100/0");
    }
}

}  // namespace
}  // namespace prowl
