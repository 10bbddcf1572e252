/*
 * Checks the player's attacks: held and tapped combos, skills with their charges and energy cost,
 * flinching, and setup with missing parts. Fighter builds an animal whose attack and skill prefabs
 * are tagged templates, so a hit or a cast is counted by finding spawned copies with that tag.
 * Input goes in through the touch buttons or direct calls, the world is stepped, and the results
 * are read from those counts, the animation state and the stored preferences. Values in the
 * preferences that matter at start-up, such as the level, are set before the Fighter is built.
 */
#include "player/AttackTriggerC.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/store/Stores.h"
#include "level/BulletStatusC.h"
#include "level/Keys.h"
#include "tests/player/PlayerScene.h"

namespace prowl::test {
namespace {

using eng::Vec3;

// A legacy animal with three 0.5 s combo clips in both combos and one skill.
struct Fighter {
    eng::test::TestWorld& tw;
    eng::GameObject* probe;
    eng::GameObject* skillProbe;
    // Must stay declared after the two probes: its setup callback uses both pointers, and members
    // are initialised in declaration order.
    PlayerScene s;

    // heldSlots is how many of the clips go into the held combo. It must not exceed the four clips
    // made below, since it is used as an iterator offset.
    Fighter(eng::test::TestWorld& w, Anim mode = Anim::Legacy, int heldSlots = 3)
        : tw(w),
          probe(&w.world().createInert("Hit")),
          skillProbe(&w.world().createInert("Skill")),
          s(w, mode, [&](PlayerScene& p) {
              probe->setTag("Probe");
              skillProbe->setTag("SkillProbe");
              std::vector<eng::ClipRef> clips;
              // Names starting with 's' get a 1 s clip and the rest 0.5 s; the timing checks below
              // rest on these lengths.
              for (const char* n : {"atk0", "atk1", "atk2", "skill0"})
                  clips.push_back(eng::makeClip(n, n[0] == 's' ? 1.0f : 0.5f, eng::AnimationClip::Wrap::Once));
              // The animation component can be null, depending on the mode.
              if (p.anim)
                  for (auto& c : clips) p.anim->clips.push_back(c);
              p.atk->attackPrefab = probe;
              p.atk->attackCombo = {clips[0], clips[1], clips[2]};
              p.atk->attackCombo1 = std::vector<eng::ClipRef>(clips.begin(), clips.begin() + heldSlots);
              p.atk->skillAnimation[0] = clips[3];
              p.atk->skillPrefab[0] = skillProbe;
              p.atk->manaCost[0] = 10;
          }) {}

    // The templates carry the same tags as their copies; the tests that expect zero rely on inert
    // objects not being counted.
    size_t hits() const { return tw.world().taggedObjects("Probe").size(); }
    size_t casts() const { return tw.world().taggedObjects("SkillProbe").size(); }

    // Game-clock times of the hits spawned while stepping `seconds`.
    std::vector<double> hitTimes(float seconds) {
        std::vector<double> times;
        // Starts from the hits already present, so only new ones are timed.
        size_t n = hits();
        double end = tw.world().time().time + seconds;
        while (tw.world().time().time < end) {
            tw.step();
            // Several hits in one step all get that step's time. Times are therefore only as fine
            // as the frame length, which is why the callers compare with a tolerance.
            for (; n < hits(); ++n) times.push_back(tw.world().time().time);
        }
        return times;
    }
};

// With the first hit at 0, the next come at about 0.25 and 0.5 s, and the fourth at about 0.5 +
// 0.5 + 0.1 = 1.1 s.
TEST(AttackTriggerC, HeldComboWithThreeSlotsHitsEveryQuarterSecondThenPausesForTheClip) {
    eng::test::TestWorld tw;
    Fighter f(tw);
    eng::touch().press("Fire3");
    std::vector<double> t = f.hitTimes(2.0f);
    ASSERT_GE(t.size(), 4u);
    EXPECT_NEAR(t[1] - t[0], 0.25, 0.05);
    EXPECT_NEAR(t[2] - t[1], 0.25, 0.05);
    // After the last slot: the clip's 0.5 s, then 0.1 s to the next payload.
    EXPECT_NEAR(t[3] - t[2], 0.6, 0.06);
    EXPECT_FALSE(f.s.motor->canControl);  // MeleeFwd holds control while hitting
}

TEST(AttackTriggerC, HeldComboWithOneSlotHitsEveryClipLengthPlusDelay) {
    eng::test::TestWorld tw;
    Fighter f(tw, Anim::Legacy, 1);
    eng::touch().press("Fire3");
    std::vector<double> t = f.hitTimes(2.0f);
    ASSERT_GE(t.size(), 3u);
    // With a single slot every hit is also the last one, so each gap is the 0.5 s clip plus the
    // 0.1 s delay.
    for (size_t k = 1; k < t.size(); ++k) EXPECT_NEAR(t[k] - t[k - 1], 0.6, 0.06);
    // The held combo plays its hit clip in legacy mode too, over the movement clips.
    EXPECT_TRUE(f.s.anim->isPlaying("atk0"));
    EXPECT_EQ(f.s.anim->state("atk0")->layer, AttackTriggerC::kComboLayer);
    eng::touch().release("Fire3");
    // Longer than one 0.6 s round, so the hit in progress can finish and hand control back.
    tw.stepSeconds(1.0f);
    EXPECT_TRUE(f.s.motor->canControl);
    EXPECT_FALSE(f.s.atk->isCasting);
}

struct RestartCase {
    float sinceNextFire;
    const char* state;
};

class ComboRestart : public ::testing::TestWithParam<RestartCase> {};

// A gap of exactly 0.5 s still continues the combo and plays atk1; at 0.75 s it starts over with
// atk0.
TEST_P(ComboRestart, OnlyATriggerStrictlyPastHalfASecondStartsOver) {
    // Quarters have an exact binary form, so the 0.5 s case lands right on the limit and not a
    // rounding error to one side of it.
    eng::test::TestWorld tw(0.25f);  // exact clock values
    Fighter f(tw, Anim::StateMachine);
    f.s.atk->c = 1;
    // The clock value the coming step will show; nextFire is set back from it so that the trigger
    // sees exactly the gap under test.
    float next = static_cast<float>(tw.world().time().time + 0.25);
    f.s.atk->nextFire = next - GetParam().sinceNextFire;
    eng::touch().press("Fire3");
    tw.step();
    EXPECT_EQ(f.s.animator->currentState(0), GetParam().state);
}

INSTANTIATE_TEST_SUITE_P(Attack, ComboRestart,
                         ::testing::Values(RestartCase{0.5f, "atk1"}, RestartCase{0.75f, "atk0"}));

TEST(AttackTriggerC, FirstFrameForcesTwoChargesAndLowLevelSkillPressQueuesAHit) {
    eng::test::TestWorld tw;
    // Stored before the Fighter exists, to show that start-up overwrites even a larger count with
    // 2.
    eng::prefs().setInt(keys::AttackCount, 7);
    eng::prefs().setInt(keys::Level, 3);
    eng::GameObject& info = tw.object("Info");
    Fighter f(tw);
    f.s.atk->info = &info;
    EXPECT_EQ(eng::prefs().getInt(keys::AttackCount, 0), 2);

    eng::touch().press("Fire2");
    tw.step();
    eng::touch().release("Fire2");
    // At level 3 the skill button casts nothing: it queues one combo hit, shows the info object
    // for about two seconds and leaves the charges alone.
    EXPECT_EQ(f.s.atk->conCombo, 1);
    EXPECT_TRUE(info.activeSelf());
    tw.stepSeconds(2.05f);
    EXPECT_FALSE(info.activeSelf());
    EXPECT_EQ(eng::prefs().getInt(keys::AttackCount, 0), 2);
    EXPECT_EQ(f.casts(), 0u);

    // The queued hit is played by the next combo.
    f.s.atk->attack();
    tw.stepSeconds(1.5f);
    EXPECT_EQ(f.hits(), 1u);
    EXPECT_EQ(f.s.atk->conCombo, 0);
}

TEST(AttackTriggerC, AboveLevelThreeTwoCastsThenNone) {
    eng::test::TestWorld tw;
    eng::prefs().setInt(keys::Level, 4);
    Fighter f(tw, Anim::None);  // no movement driver refilling the energy
    // The charges go 2, 1, 0, so the third press finds none. Two casts at a cost of 10 take the
    // energy down to 80, and the third press takes nothing more.
    for (int press = 0; press < 3; ++press) {
        eng::touch().press("Fire2");
        tw.step();
        eng::touch().release("Fire2");
        if (press < 2) {
            EXPECT_TRUE(f.s.atk->isCasting);
        }
        // Outlasts the 1 s skill clip, so each cast has ended before the next press.
        tw.stepSeconds(1.2f);
    }
    EXPECT_EQ(f.casts(), 2u);
    EXPECT_EQ(eng::prefs().getInt(keys::AttackCount, -1), 0);
    EXPECT_FLOAT_EQ(f.s.status->mana, 80);
    EXPECT_FALSE(f.s.atk->isCasting);
    EXPECT_TRUE(f.s.motor->canControl);
    EXPECT_FALSE(f.s.orbit->lockOn);
}

TEST(AttackTriggerC, ManaEqualToTheCostCastsNothingButSpendsTheCharge) {
    eng::test::TestWorld tw;
    eng::prefs().setInt(keys::Level, 4);
    Fighter f(tw, Anim::None);
    // Exactly the cost of skill 0. The energy has to be greater than the cost, so nothing is cast,
    // yet the charge count still drops from 2 to 1.
    f.s.status->mana = 10;
    eng::touch().press("Fire2");
    tw.step();
    EXPECT_FALSE(f.s.atk->isCasting);
    tw.stepSeconds(1.2f);
    EXPECT_EQ(f.casts(), 0u);
    EXPECT_EQ(eng::prefs().getInt(keys::AttackCount, -1), 1);
    EXPECT_FLOAT_EQ(f.s.status->mana, 10);
}

TEST(AttackTriggerC, AttackTapPlaysOneHitPerTap) {
    eng::test::TestWorld tw;
    Fighter f(tw);
    f.s.atk->attack();  // nothing queued: no hit, but control comes back after 0.8 s
    tw.stepSeconds(1.0f);
    EXPECT_EQ(f.hits(), 0u);
    EXPECT_TRUE(f.s.motor->canControl);

    f.s.atk->attackTap();
    tw.stepSeconds(1.5f);
    EXPECT_EQ(f.hits(), 1u);
    f.s.atk->attackTap();
    tw.step();
    // The first tap gave one hit; this pair adds two more although the second arrives during the
    // first, for three in all.
    f.s.atk->attackTap();  // while the first runs: queued
    tw.stepSeconds(2.5f);
    EXPECT_EQ(f.hits(), 3u);
    EXPECT_FALSE(f.s.atk->isCasting);
    // On land the tapped combo plays its last hit each time, over the movement clips.
    EXPECT_GT(f.s.anim->state("atk2")->startOrder, 0u);
    // A start order of 0 means the clip was not started, so the tapped combo skipped slot 0 and
    // went straight to slot 2.
    EXPECT_EQ(f.s.anim->state("atk0")->startOrder, 0u);
    EXPECT_EQ(f.s.anim->state("atk2")->layer, AttackTriggerC::kComboLayer);
}

TEST(AttackTriggerC, PayloadIsStampedWithTheAnimalsPower) {
    eng::test::TestWorld tw;
    Fighter f(tw);
    // Added to the template, so the copy spawned by the tap brings its own component to be
    // stamped.
    f.probe->addComponent<BulletStatusC>();
    f.s.status->addAtk = 12;
    f.s.status->addMatk = 7;
    f.s.atk->attackTap();
    tw.stepSeconds(0.2f);
    auto& spawned = tw.world().taggedObjects("Probe");
    // Stops the test here if nothing was spawned, because the next line reads the first element.
    ASSERT_EQ(spawned.size(), 1u);
    auto* b = spawned[0]->getComponent<BulletStatusC>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->shooterTag, "Player");
    EXPECT_EQ(b->shooter.get(), f.s.animal);
}

TEST(AttackTriggerC, FlinchPushesTheAnimalAlongTheHitForTheWindow) {
    eng::test::TestWorld tw;
    Fighter f(tw);
    f.s.atk->sound.hurtVoice = std::make_shared<eng::AudioClip>();
    // Zero health is what silences the voice; the clip is assigned, so a missing sound cannot be
    // the reason.
    f.s.status->health = 0;
    Vec3 p0 = f.s.animal->transform().position();
    // The push keeps only the level part of the hit and scales it to length one: (0, -0.5, -2)
    // loses its y and becomes (0, 0, -1).
    f.s.animal->sendMessage("Flinch", Vec3(0, -0.5f, -2));
    EXPECT_EQ(f.s.atk->knock, Vec3(0, 0, -1));
    EXPECT_TRUE(f.s.atk->flinch);
    EXPECT_TRUE(f.s.motor->canControl);
    EXPECT_EQ(f.s.anim->player().lastPlayed(), "hurt");
    EXPECT_FALSE(f.s.animal->getComponent<eng::AudioSource>()->isPlaying());  // no voice at 0 health
    // Past the end of the push, so the distance checked below, about 1.2, is the whole of it.
    tw.stepSeconds(0.4f);
    EXPECT_FALSE(f.s.atk->flinch);
    EXPECT_NEAR(p0.z - f.s.animal->transform().position().z, 1.2f, 0.15f);
}

TEST(AttackTriggerC, BadSlotsAreLoggedAndSkipped) {
    eng::test::TestWorld tw;
    eng::prefs().setInt(keys::Level, 4);
    Fighter f(tw);
    // Three slots that exist but hold no clip, so it is the empty reference that gets reported and
    // not the size of the list.
    f.s.atk->attackCombo = std::vector<eng::ClipRef>(3);
    f.s.atk->attackTap();
    tw.step();
    EXPECT_TRUE(tw.log().contains("Please assign attack animation in Attack Combo"));
    EXPECT_FALSE(f.s.atk->isCasting);

    // A legacy tapped combo on land needs slot 2.
    f.s.atk->attackCombo = {f.s.clip("atk0")};
    f.s.atk->attackCombo[0] = eng::makeClip("atk0", 0.5f);
    f.s.atk->attackTap();
    tw.stepSeconds(0.5f);
    // With only slot 0 filled, the combo has to end by itself and give control back, or the player
    // would be stuck.
    EXPECT_FALSE(f.s.atk->isCasting);
    EXPECT_TRUE(f.s.motor->canControl);

    // Only slot 0 was given a skill; the log must name the bad index and no cast may follow.
    f.s.atk->skillEquip = 5;
    eng::touch().press("Fire2");
    tw.stepSeconds(0.5f);
    EXPECT_TRUE(tw.log().contains("skillEquip 5"));
    EXPECT_EQ(f.casts(), 0u);
}

TEST(AttackTriggerC, MissingCameraIsLoggedNotFatal) {
    eng::test::TestWorld tw;
    // Cleared through the setup callback, so the attack component starts without a camera.
    PlayerScene s(tw, Anim::Legacy, [](PlayerScene& p) { p.atk->Maincam = nullptr; });
    EXPECT_TRUE(tw.log().contains("Maincam"));
    // With no model assigned, both components fall back to the animal itself, and this still
    // happens when the camera is missing.
    EXPECT_EQ(s.atk->mainModel.get(), s.animal);
    EXPECT_EQ(s.status->mainModel.get(), s.animal);
}

TEST(AttackTriggerC, WiresTheOrbitCamera) {
    eng::test::TestWorld tw;
    PlayerScene s(tw, Anim::Legacy);
    // The test assigns neither the target nor the lock, so both values come from the wiring done
    // at start-up.
    EXPECT_EQ(s.orbit->targetBody.get(), s.animal);
    EXPECT_FALSE(s.orbit->lockOn);
}

}  // namespace
}  // namespace prowl::test
