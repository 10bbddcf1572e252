// Character status: the damage rule, death by tag, experience and levels, status
// effects and buffs, and the experience pickup.
#include "level/StatusC.h"

#include <gtest/gtest.h>

#include "engine/components/Animation.h"
#include "engine/core/FieldTypes.h"
#include "engine/store/Stores.h"
#include "level/GainEXPC.h"
#include "level/Keys.h"
#include "level/gameplay.h"
#include "tests/support/TestWorld.h"

using namespace prowl;

namespace {

// Stands in for the state-machine animation driver: records what it was asked to play.
class StatusAnimProbe : public eng::Component {
public:
    std::vector<std::string> played;
    void PlayAnim(std::string state) { played.push_back(std::move(state)); }
};

// Finds live copies only; the inert templates made below carry the same tags but are not counted.
int countTagged(const char* tag) {
    std::vector<eng::GameObject*> found;
    eng::findAllWithTag(tag, found);
    return static_cast<int>(found.size());
}

eng::GameObject& makeTemplate(eng::test::TestWorld& tw, const char* name, const char* tag,
                              eng::Quat rot = eng::Quat::identity()) {
    eng::GameObject& t = tw.world().createInert(name);
    t.setTag(tag);
    t.transform().setRotation(rot);
    return t;
}

}  // namespace

PROWL_COMPONENT(StatusAnimProbe) { r.method<&StatusAnimProbe::PlayAnim>("PlayAnim"); }

// ---------------------------------------------------------------------------
// Damage rule

struct DamageCase {
    const char* label;
    bool magic;
    int amount;
    // Index into elementEffective.
    int element;
    int effective;  // percentage of the element's entry
    bool dodge;
    bool dead;
    const char* text;
    // The target starts from the default 100 health.
    int healthAfter;
};

class StatusDamage : public ::testing::TestWithParam<DamageCase> {};

// Each row runs the same target through one hit and checks two results: the returned text, which a
// popup would show, and the health left.
TEST_P(StatusDamage, FollowsTheRule) {
    const DamageCase& c = GetParam();
    eng::test::TestWorld tw;
    StatusC& s = tw.object("Target").addComponent<StatusC>();
    // Physical defence 10 (split over its three sources), magic defence 4.
    s.def = 6;
    s.addDef = 3;
    s.buffDef = 1;
    s.mdef = 2;
    s.addMdef = 1;
    s.buffMdef = 1;
    // All entries get the same percentage, so a row depends on its percentage and not on which
    // element it names.
    for (auto& e : s.elementEffective) e.effective = c.effective;
    s.dodge = c.dodge;
    s.dead = c.dead;

    std::string text = c.magic ? s.OnMagicDamage(c.amount, c.element) : s.OnDamage(c.amount, c.element);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(s.health, c.healthAfter);
}

// Defence comes off first, then the percentage applies, fractions are dropped, and the result is
// at least 1. So 17 - 10 = 7 at 150 percent is 10.5, taken as 10, and 11 - 10 = 1 at 99 percent
// falls to 0 and is raised to 1. Magic uses 30 - 4 = 26. A dead target is checked before dodging
// and returns the raw amount without losing health.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusDamage,
    ::testing::Values(DamageCase{"AttackAboveDefence", false, 30, 0, 100, false, false, "20", 80},
                      DamageCase{"DefenceAboveAttackStillOne", false, 5, 0, 100, false, false, "1", 99},
                      DamageCase{"ZeroAmountStillOne", false, 0, 0, 100, false, false, "1", 99},
                      DamageCase{"HalfFromFire", false, 30, 1, 50, false, false, "10", 90},
                      DamageCase{"ElementPercentTruncates", false, 17, 4, 150, false, false, "10", 90},
                      DamageCase{"BelowOnePercentPointIsOne", false, 11, 2, 99, false, false, "1", 99},
                      DamageCase{"ImmuneElementIsOne", false, 50, 3, 0, false, false, "1", 99},
                      DamageCase{"MagicUsesMagicDefence", true, 30, 0, 100, false, false, "26", 74},
                      DamageCase{"DodgeEvades", false, 30, 0, 100, true, false, "Evaded", 100},
                      DamageCase{"DeadReturnsRawAmount", false, 30, 0, 100, false, true, "30", 100},
                      DamageCase{"DeadWinsOverDodge", true, 7, 0, 100, true, true, "7", 100}),
    [](const auto& tp) { return tp.param.label; });

TEST(StatusDamageElement, UnknownElementLogsAndTakesFullDamage) {
    eng::test::TestWorld tw;
    StatusC& s = tw.object("Target").addComponent<StatusC>();
    for (auto& e : s.elementEffective) e.effective = 50;
    // Index 5 lies just past the table and -1 before it. Using an entry would halve the hit to 15,
    // so "30" shows the fallback to 100 percent. Health only falls from 100 to 40 over both calls,
    // which matters because a dead target would return the raw amount too.
    EXPECT_EQ(s.OnDamage(30, 5), "30");
    EXPECT_EQ(s.OnDamage(30, -1), "30");
    EXPECT_EQ(tw.log().count("no elementEffective entry"), 2);
    s.elementEffective.clear();  // a scene that supplied no table at all
    EXPECT_EQ(s.OnDamage(10, 0), "10");
}

// ---------------------------------------------------------------------------
// Death

TEST(StatusDeath, LethalHitOnAnEnemyRunsDeathOnce) {
    eng::test::TestWorld tw;
    eng::GameObject& body = makeTemplate(tw, "WolfBody", "ragdol");
    eng::GameObject& wolf = tw.object("Wolf", {3, 0, 4});
    wolf.setTag("Enemy");
    wolf.transform().setRotation(eng::Quat::euler(0, 90, 0));
    StatusC& s = wolf.addComponent<StatusC>();
    s.health = 15;
    // Death places a copy of this template where the creature stood, with the same position and
    // yaw.
    s.deathBody.push_back(&body);
    eng::Ref<eng::GameObject> ref(&wolf);

    // Damage equal to the remaining health is already lethal.
    EXPECT_EQ(s.OnDamage(15, 0), "15");
    EXPECT_EQ(s.health, 0);
    EXPECT_TRUE(s.dead);
    EXPECT_EQ(gameplay::Isdead, 1);
    EXPECT_FALSE(gameplay::playerdead);
    EXPECT_EQ(s.OnDamage(15, 0), "15");  // dead: nothing more happens
    EXPECT_EQ(s.health, 0);

    std::vector<eng::GameObject*> bodies;
    eng::findAllWithTag("ragdol", bodies);
    // One body, although OnDamage was called twice.
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_LT(eng::Vec3::distance(bodies[0]->transform().position(), {3, 0, 4}), 1e-4f);
    EXPECT_NEAR(bodies[0]->transform().eulerAngles().y, 90, 0.01f);

    EXPECT_TRUE(ref);  // removed at the end of the frame
    tw.step();
    EXPECT_FALSE(ref);
}

TEST(StatusDeath, PlayerDeathDeactivatesAndLeavesTheBody) {
    eng::test::TestWorld tw;
    // Death copies this stored value into the status, which is checked below.
    eng::prefs().setInt(keys::SetTexture, 2);
    eng::GameObject& body = makeTemplate(tw, "SnakeBody", "ragdol");
    eng::GameObject& player = tw.object("Snake", {1, 2, 3});
    player.setTag("Player");
    StatusC& s = player.addComponent<StatusC>();
    s.deathBody.push_back(&body);

    s.OnDamage(500, 0);
    EXPECT_TRUE(gameplay::playerdead);
    // Isdead counts fallen enemies; the player's death sets playerdead instead and leaves the
    // count alone.
    EXPECT_EQ(gameplay::Isdead, 0);
    // The player is switched off and not destroyed, unlike an enemy, so the object is still live
    // after the next step.
    EXPECT_FALSE(player.activeSelf());
    EXPECT_EQ(s.setTexture, 2);
    EXPECT_EQ(s.Currentlevel, 0);  // "CurrentLevel" is never written
    EXPECT_EQ(countTagged("ragdol"), 1);
    tw.step();
    EXPECT_TRUE(player.isLive());  // kept for a revive
}

TEST(StatusDeath, OtherTagsAndMissingBodies) {
    eng::test::TestWorld tw;
    eng::GameObject& ally = tw.object("Pet");
    ally.setTag("Ally");
    StatusC& a = ally.addComponent<StatusC>();
    a.deathBody.push_back(&makeTemplate(tw, "PetBody", "ragdol"));
    // For an ally Death changes neither global and leaves no body, even though a template is
    // supplied.
    a.Death();
    EXPECT_TRUE(ally.activeSelf());
    EXPECT_FALSE(gameplay::Isdead || gameplay::playerdead);
    EXPECT_EQ(countTagged("ragdol"), 0);

    // An enemy whose designer forgot the body still dies and counts.
    eng::GameObject& enemy = tw.object("Bandit");
    // An "innocent" counts toward Isdead just as an "Enemy" does.
    enemy.setTag("innocent");
    enemy.addComponent<StatusC>().Death();
    EXPECT_EQ(gameplay::Isdead, 1);
    EXPECT_TRUE(tw.log().contains(eng::LogLevel::Error, "no deathBody template"));
}

// ---------------------------------------------------------------------------
// Healing and derived values

TEST(StatusHeal, CapsAndRevives) {
    eng::test::TestWorld tw;
    StatusC& s = tw.object("Bear").addComponent<StatusC>();
    s.health = 0;
    s.dead = true;
    s.mana = 95.5f;
    // Health goes from 0 to 40. Mana would reach 105.5 and is capped at its maximum of 100.
    // Healing also clears the dead flag.
    s.Heal(40, 10);
    EXPECT_EQ(s.health, 40);
    EXPECT_FLOAT_EQ(s.mana, 100);
    EXPECT_FALSE(s.dead);
    s.Heal(500, 0);
    EXPECT_EQ(s.health, 100);
}

TEST(StatusCalculate, SumsAttackAndAppliesPercentOnEveryCall) {
    eng::test::TestWorld tw;
    StatusC& s = tw.object("Bear").addComponent<StatusC>();
    s.atk = 10;
    s.buffAtk = 3;
    s.weaponAtk = 5;
    s.matk = 4;
    s.weaponMatk = 2;
    s.health = 500;
    s.mana = 500;
    s.maxMana = 50;
    s.addHPpercent = 10;
    s.CalculateStatus();
    // Attack is 10 + 3 + 5 from base, buff and weapon; magic attack is 4 + 2.
    EXPECT_EQ(s.addAtk, 18);
    EXPECT_EQ(s.addMatk, 6);
    EXPECT_EQ(s.maxHealth, 110);
    // Health and mana above their maximum are cut down to it, and health is measured against the
    // new maximum of 110.
    EXPECT_EQ(s.health, 110);
    EXPECT_FLOAT_EQ(s.mana, 50);
    // The percentage is applied to the maximum already raised, so it compounds: 100, 110, 121. An
    // extra call is therefore not harmless while addHPpercent is set.
    s.CalculateStatus();
    EXPECT_EQ(s.maxHealth, 121);
}

// ---------------------------------------------------------------------------
// Experience, coins and levels

TEST(StatusExperience, OneLevelUpPaysGainAndBonus) {
    eng::test::TestWorld tw;
    gameplay& gp = tw.object("Controller").addComponent<gameplay>();
    // gainEXP adds its coins to lvlScore through this static pointer, so it has to be set before
    // the call.
    gameplay::ins = &gp;
    int coins = eng::funds().balance(keys::Coins);
    StatusC& s = tw.object("Snake").addComponent<StatusC>();
    s.exp = 90;
    s.health = 30;
    s.mana = 3;

    // 90 + 80 = 170 passes the bar of 100, which leaves 70 at level 2. The new bar of 125 is not
    // reached, so it stops after one level.
    s.gainEXP(80);
    EXPECT_EQ(s.level, 2);
    EXPECT_EQ(s.exp, 70);
    EXPECT_EQ(s.maxExp, 125);
    EXPECT_EQ(s.statusPoint, 5);
    EXPECT_EQ(s.maxHealth, 120);
    // A level-up also refills health and mana to their new maximums.
    EXPECT_EQ(s.health, 120);
    EXPECT_EQ(s.maxMana, 110);
    EXPECT_FLOAT_EQ(s.mana, 110);
    // The gain pays 80 + 25 = 105 coins, and the level adds a bonus of 25.
    EXPECT_EQ(eng::funds().balance(keys::Coins) - coins, 105 + 25);
    EXPECT_EQ(gp.lvlScore, 105 + 25);
}

TEST(StatusExperience, LargeGainChainsLevelsAndGrowsTheBar) {
    eng::test::TestWorld tw;
    int coins = eng::funds().balance(keys::Coins);
    StatusC& s = tw.object("Snake").addComponent<StatusC>();
    // No mission controller running: coins and experience are still paid.
    s.gainEXP(300);
    EXPECT_EQ(s.level, 3);
    EXPECT_EQ(s.exp, 75);  // 300 - 100 - 125
    // Each level raises the bar by a quarter with the fraction dropped: 100, 125, then 156 from
    // 156.25. The remaining 75 is below that, so the chain ends.
    EXPECT_EQ(s.maxExp, 156);
    // The gain pays 300 + 25 once, then each of the two levels adds 25.
    EXPECT_EQ(eng::funds().balance(keys::Coins) - coins, 325 + 25 + 25);

    s.maxExp = 0;  // bad data must not level forever
    // With a bar of 0 any experience would be enough for a level, again and again. The call logs
    // an error and leaves the level as it is.
    s.gainEXP(1);
    EXPECT_EQ(s.level, 3);
    EXPECT_TRUE(tw.log().contains(eng::LogLevel::Error, "cannot level up"));
}

TEST(StatusExperience, PickupPaysThePlayerWhenItStarts) {
    eng::test::TestWorld tw;
    int coins = eng::funds().balance(keys::Coins);
    eng::GameObject& player = tw.object("Snake");
    player.setTag("Player");
    StatusC& s = player.addComponent<StatusC>();
    // No player is assigned, so the pickup finds the object tagged "Player" by itself and stores
    // it in its field.
    GainEXPC& pickup = tw.object("Orb").addComponent<GainEXPC>();

    StatusC& other = tw.object("Other").addComponent<StatusC>();
    GainEXPC& aimed = tw.object("Quest").addComponent<GainEXPC>();
    // A player set in advance is kept, even though this one has no "Player" tag.
    aimed.player = &other.gameObject();
    aimed.expGain = 5;

    tw.step();
    EXPECT_EQ(s.exp, 20);
    EXPECT_EQ(pickup.player.get(), &player);
    EXPECT_EQ(other.exp, 5);
    // Each pickup pays its experience plus 25 coins: 20 + 25 and 5 + 25.
    EXPECT_EQ(eng::funds().balance(keys::Coins) - coins, 45 + 30);
}

// ---------------------------------------------------------------------------
// Status effects

TEST(StatusPoison, TicksEveryPointSevenSecondsAndNeverKills) {
    eng::test::TestWorld tw;
    eng::GameObject& fx = makeTemplate(tw, "PoisonFx", "fx");
    eng::GameObject& snake = tw.object("Snake", {5, 0, 0});
    StatusC& s = snake.addComponent<StatusC>();
    // The first tick takes health from 3 to 1. The later ones would take it below zero and are
    // held at 1.
    s.health = 3;  // maxHealth 100: 2 per tick
    s.poisonEffect = &fx;

    // The whole part of the duration is the number of ticks and not a time in seconds. 3.9 gives 3
    // ticks of 0.7 s, so this poison ends after about 2.1 s.
    s.ApplyAbnormalStat(0, 3.9f);  // three whole ticks
    EXPECT_TRUE(s.poison);
    ASSERT_EQ(countTagged("fx"), 1);
    EXPECT_EQ(snake.transform().childCount(), 1u);

    // Just short of the first tick at 0.7 s; the next step of 0.04 s crosses it.
    tw.stepSeconds(0.68f);
    EXPECT_EQ(s.health, 3);
    tw.stepSeconds(0.04f);
    EXPECT_EQ(s.health, 1);
    tw.step();  // the spent effect goes, the next tick's takes its place
    EXPECT_EQ(countTagged("fx"), 1);

    s.ApplyAbnormalStat(0, 10);  // no stacking while poisoned
    // Brings the total to about 2.2 s, just past the third tick. Had the second call stacked or
    // refreshed, the poison would still be running.
    tw.stepSeconds(1.45f);
    EXPECT_EQ(s.health, 1);
    EXPECT_FALSE(s.poison);  // cleared after the third tick
    tw.step();
    EXPECT_EQ(countTagged("fx"), 0);
    tw.stepSeconds(3);
    EXPECT_FALSE(s.poison);
}

TEST(StatusPoison, SmallCreaturesLoseNothingAndShortPoisonsClear) {
    eng::test::TestWorld tw;
    StatusC& s = tw.object("Mouse").addComponent<StatusC>();
    // Two percent of 49 is 0.98, which is cut to 0, so a creature with a maximum below 50 loses
    // nothing per tick.
    s.maxHealth = 49;
    s.health = 40;
    // Two ticks, over after 1.4 s.
    s.ApplyAbnormalStat(0, 2);
    tw.stepSeconds(1.5f);
    EXPECT_EQ(s.health, 40);
    EXPECT_FALSE(s.poison);

    // Less than one tick: nothing happens, and a later poison is not blocked.
    s.ApplyAbnormalStat(0, 0.5f);
    EXPECT_FALSE(s.poison);
    s.maxHealth = 100;
    s.ApplyAbnormalStat(0, 1);
    EXPECT_TRUE(s.poison);
}

TEST(StatusResist, RollAppliesWhenTheDrawIsAtMostTheChance) {
    eng::test::TestWorld tw;
    StatusC& s = tw.object("Bear").addComponent<StatusC>();
    s.statusResist.silenceResist = 100;
    s.ApplyAbnormalStat(1, 1);
    EXPECT_FALSE(s.silence);  // immune

    s.statusResist.silenceResist = 40;  // chance 60
    int applied = 0;
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        eng::Random::global().setSeed(seed);
        // Looks ahead at the draw the status roll will make. The same seed is set again before the
        // call, so both see the same number. This holds only while the roll is the first thing
        // ApplyAbnormalStat takes from the global generator.
        const int r = eng::Random::global().range(0, 100);
        eng::Random::global().setSeed(seed);
        // A very short duration, so the two steps below clear the silence before the next seed. A
        // silence still active would block the next roll and spoil its result, hence the assert.
        s.ApplyAbnormalStat(1, 0.01f);
        EXPECT_EQ(s.silence, r <= 60) << "seed " << seed << " draw " << r;
        applied += s.silence;
        tw.step(2);
        ASSERT_FALSE(s.silence);
    }
    // A chance of 60 should apply about 120 times in 200. The wide bounds only make sure that both
    // outcomes really occurred.
    EXPECT_GT(applied, 80);
    EXPECT_LT(applied, 160);
}

// The member pointers let one test body drive silence, stun and web. clip is null for an effect
// without an animation, and the test skips its clip checks then.
struct DisableCase {
    const char* label;
    int statId;
    bool StatusC::*flag;
    eng::Ref<eng::GameObject> StatusC::*effect;
    eng::ClipRef StatusC::*clip;
    bool freezes;
    bool effectTakesCreatureRotation;
};

class StatusDisable : public ::testing::TestWithParam<DisableCase> {};

TEST_P(StatusDisable, LastsItsDurationIgnoresRepeatsAndCleansUp) {
    const DisableCase& c = GetParam();
    eng::test::TestWorld tw;
    // The template is turned by 30 degrees and the creature by 120, so the yaw of the shown effect
    // tells whose rotation it took.
    eng::GameObject& fx = makeTemplate(tw, "Fx", "fx", eng::Quat::euler(0, 30, 0));
    eng::GameObject& bear = tw.object("Bear");
    bear.transform().setRotation(eng::Quat::euler(0, 120, 0));
    eng::GameObject& model = tw.object("Model");
    model.transform().setParent(&bear.transform());
    auto& anim = model.addComponent<eng::Animation>();
    StatusC& s = bear.addComponent<StatusC>();
    // The Animation sits on a child object, and mainModel is how the status reaches it.
    s.mainModel = &model;
    s.*c.effect = &fx;
    if (c.clip) s.*c.clip = eng::makeClip("Dizzy", 2);

    s.ApplyAbnormalStat(c.statId, 1.0f);
    EXPECT_TRUE(s.*c.flag);
    EXPECT_EQ(s.freeze, c.freezes);
    std::vector<eng::GameObject*> shown;
    eng::findAllWithTag("fx", shown);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->transform().parent(), &bear.transform());
    EXPECT_NEAR(shown[0]->transform().eulerAngles().y, c.effectTakesCreatureRotation ? 120 : 30, 0.01f);
    if (c.clip) {
        ASSERT_NE(anim.state("Dizzy"), nullptr);
        // The clip plays on a layer of its own, kept apart from the creature's other animations.
        EXPECT_EQ(anim.state("Dizzy")->layer, StatusC::kStatusAnimLayer);
        EXPECT_TRUE(anim.isPlaying("Dizzy"));
    }

    tw.stepSeconds(0.5f);
    // Halfway through the first effect. A refresh would hold the flag until 3.5 s, but it must
    // clear at 1.0 s, which the next 0.52 s step just passes.
    s.ApplyAbnormalStat(c.statId, 3.0f);  // ignored: no stacking, no refresh
    tw.stepSeconds(0.52f);
    EXPECT_FALSE(s.*c.flag);
    EXPECT_FALSE(s.freeze);
    if (c.clip) {
        EXPECT_FALSE(anim.isPlaying("Dizzy"));
    }
    // The effect object is gone one frame after the flag clears.
    tw.step();
    EXPECT_EQ(countTagged("fx"), 0);
    // Long enough for the ignored 3 s call to have shown itself if it had been queued.
    tw.stepSeconds(3);
    EXPECT_FALSE(s.*c.flag);
}

// Silence is the one that neither freezes nor plays a clip. Stun is the one whose effect keeps the
// template's own rotation; the other two turn with the creature.
INSTANTIATE_TEST_SUITE_P(Effects, StatusDisable,
                         ::testing::Values(DisableCase{"Silence", 1, &StatusC::silence, &StatusC::silenceEffect,
                                                       nullptr, false, true},
                                           DisableCase{"Stun", 2, &StatusC::stun, &StatusC::stunEffect,
                                                       &StatusC::stunAnimation, true, false},
                                           DisableCase{"Web", 3, &StatusC::web, &StatusC::webbedUpEffect,
                                                       &StatusC::webbedUpAnimation, true, true}),
                         [](const auto& tp) { return tp.param.label; });

TEST(StatusStun, StateMachineCreaturesAreAskedByName) {
    eng::test::TestWorld tw;
    eng::GameObject& croc = tw.object("Croc");
    auto& probe = croc.addComponent<StatusAnimProbe>();
    StatusC& s = croc.addComponent<StatusC>();
    // Sends the clip's name to PlayAnim on the creature instead of playing the clip on an
    // Animation component, which this creature does not have.
    s.useStateMachine = true;
    s.stunAnimation = eng::makeClip("Stunned");
    s.ApplyAbnormalStat(2, 0.2f);
    EXPECT_EQ(probe.played, std::vector<std::string>{"Stunned"});
    s.ApplyAbnormalStat(9, 1);  // unknown ids do nothing
    tw.stepSeconds(0.25f);
    EXPECT_FALSE(s.stun);
    EXPECT_FALSE(s.freeze);
}

// ---------------------------------------------------------------------------
// Buffs

struct BuffCase {
    const char* label;
    int statId;
    bool StatusC::*flag;
    // The buff field raised by this statId, not the total derived from it.
    int StatusC::*value;
};

class StatusBuff : public ::testing::TestWithParam<BuffCase> {};

TEST_P(StatusBuff, RaisesForItsDurationOnce) {
    const BuffCase& c = GetParam();
    eng::test::TestWorld tw;
    StatusC& s = tw.object("Bear").addComponent<StatusC>();
    s.atk = 10;
    s.matk = 8;
    // Sets addAtk to 10 and addMatk to 8 before the buff, so the checks below have a known base.
    s.CalculateStatus();

    s.ApplyBuff(c.statId, 1.0f, 7);
    EXPECT_TRUE(s.*c.flag);
    EXPECT_EQ(s.*c.value, 7);
    // Holds for all four rows: buffAtk is 7 for Brave and 0 for the others, and buffMatk likewise
    // for Faith. ApplyBuff must refresh the totals itself, since the test does not call
    // CalculateStatus again.
    EXPECT_EQ(s.addAtk, 10 + s.buffAtk);
    EXPECT_EQ(s.addMatk, 8 + s.buffMatk);
    s.ApplyBuff(c.statId, 5.0f, 50);
    // The repeated call changes neither the amount nor the time: 7 stays, not 50, and the buff
    // still ends after the first second.
    EXPECT_EQ(s.*c.value, 7);

    tw.stepSeconds(1.02f);
    EXPECT_FALSE(s.*c.flag);
    EXPECT_EQ(s.*c.value, 0);
    // The end of a buff also recomputes the totals, so no stale bonus is left in them.
    EXPECT_EQ(s.addAtk, 10);
    EXPECT_EQ(s.addMatk, 8);
}

INSTANTIATE_TEST_SUITE_P(Buffs, StatusBuff,
                         ::testing::Values(BuffCase{"Barrier", 1, &StatusC::barrier, &StatusC::buffDef},
                                           BuffCase{"MagicBarrier", 2, &StatusC::mbarrier, &StatusC::buffMdef},
                                           BuffCase{"Brave", 3, &StatusC::brave, &StatusC::buffAtk},
                                           BuffCase{"Faith", 4, &StatusC::faith, &StatusC::buffMatk}),
                         [](const auto& tp) { return tp.param.label; });

TEST(StatusBarrier, BuffDefenceReducesHits) {
    eng::test::TestWorld tw;
    StatusC& s = tw.object("Bear").addComponent<StatusC>();
    s.ApplyBuff(1, 1.0f, 12);
    // The barrier's 12 comes off like ordinary defence, 30 - 12 = 18. Once it has run out, the
    // same hit takes the full 30.
    EXPECT_EQ(s.OnDamage(30, 0), "18");
    tw.stepSeconds(1.02f);
    EXPECT_EQ(s.OnDamage(30, 0), "30");
}
