/*
 * Pins down how a companion follows, fights, flinches and goes down, by stepping a small world and
 * reading the AI's state, payloads and position. Family builds the master and the pet for each
 * test, which then adds enemies or a dummy target as needed. Timing is counted in steps of a
 * sixtieth of a second.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ai/AIfriendC.h"
#include "engine/store/Stores.h"
#include "level/Keys.h"
#include "tests/ai/AiTestScene.h"

namespace prowl::test {
namespace {

// A master at the origin and a pet at petPos, with clips and payload linked. No frame is stepped
// here, so a test can still change the links before the first one.
struct Family {
    AiScene s;
    eng::GameObject* master;
    eng::GameObject* pet;
    AIfriendC* ai;
    StatusC* st;

    explicit Family(eng::Vec3 petPos, bool withMaster = true) {
        master = &s.creature("Bear", {});
        master->setTag("Player");
        pet = &s.creature("Cub", petPos);
        st = pet->getComponent<StatusC>();
        ai = &pet->addComponent<AIfriendC>();
        if (withMaster) ai->master = master;
        ai->movingAnimation = AiScene::clip("Walk");
        ai->idleAnimation = AiScene::clip("Idle");
        ai->hurtAnimation = AiScene::clip("Hurt");
        ai->attackAnimation = {AiScene::clip("Hit1"), AiScene::clip("Hit2"), AiScene::clip("Hit3")};
        ai->attackPrefab = s.payload();
    }
    size_t payloads() { return s.payloads().size(); }
};

TEST(AIfriendCTest, StartsAsAllyFollowingAndIgnoresItsMastersCollider) {
    Family f({0, 0, 10});
    f.s.tw.step(1);
    EXPECT_EQ(f.pet->tag(), "Ally");
    EXPECT_EQ(f.ai->followState, AIStatef::FollowMaster);
    EXPECT_EQ(f.ai->continueAttack, 3);
    EXPECT_EQ(AiScene::layerOf(*f.pet, "Hurt"), AIfriendC::kHurtLayer);
    // With the collision ignored, the two controllers cannot block each other when the pet closes
    // in.
    EXPECT_TRUE(eng::physics::world().collisionIgnored(f.pet->getComponent<eng::CharacterController>()->body(),
                                                       f.master->getComponent<eng::CharacterController>()->body()));
    f.s.tw.stepSeconds(3.f);  // walks up to its master and stands
    EXPECT_EQ(f.ai->followState, AIStatef::Idle);
    EXPECT_LE(eng::Vec3::distance(f.pet->transform().position(), f.master->transform().position()), 3.1f);
}

TEST(AIfriendCTest, LeftFarBehindIsPlacedAtItsMaster) {
    // The master's move makes the gap about 101.1 units, far more than one frame of walking
    // covers, so matching positions show that the pet was placed there.
    Family f({0, 0, -101});
    f.master->transform().setPosition({5, 0, 0});
    f.s.tw.step(1);
    eng::Vec3 p = f.pet->transform().position();
    EXPECT_NEAR(p.x, 5, 1e-3);
    EXPECT_NEAR(p.z, 0, 1e-3);
}

TEST(AIfriendCTest, ThreeClipComboTiming) {
    Family f({0, 0, 1});
    auto& enemy = f.s.target("Enemy", {0, 0, 3});
    std::vector<float> spawns;
    // Negative means no wind-up seen yet. It then takes the first frame in Pausing, so spawn times
    // leave out the approach.
    float t0 = -1;
    // Six seconds hold the fourth hit at 5.4 but not a fifth, which would come 1.3 later at 6.7.
    for (int frame = 1; frame <= 6 * 60; ++frame) {
        size_t before = f.payloads();
        f.s.tw.step(1);
        float now = float(frame) / 60;
        if (t0 < 0 && f.ai->followState == AIStatef::Pausing) t0 = now;
        if (f.payloads() > before) spawns.push_back(now - t0);
    }
    EXPECT_EQ(f.ai->followTarget.get(), &enemy);
    // 0.5 wind-up, then 0.8 pause between hits; after the last pause 1.0 rest, then the next combo.
    std::vector<float> expected = {0.5f, 1.8f, 3.1f, 5.4f};
    // Hits within a combo lie 0.8 + 0.5 = 1.3 apart, giving 1.8 and 3.1; the next combo starts
    // hitting 0.8 + 1.0 + 0.5 = 2.3 later, at 5.4. A wrong count ends the test here, before the
    // loop could index past the end of spawns.
    ASSERT_EQ(spawns.size(), expected.size());
    // The tolerance of two and a half frames, about 0.04 s, allows for waits that end on whole
    // frames.
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(spawns[k], expected[k], 2.5f / 60) << k;
    for (const char* c : {"Hit1", "Hit2", "Hit3"}) EXPECT_TRUE(AiScene::played(*f.pet, c)) << c;
    EXPECT_EQ(f.s.payloads()[0]->shooterTag, "Player");
}

TEST(AIfriendCTest, HitDuringWindUpEndsTheComboWithoutPayload) {
    Family f({0, 0, 1});
    f.s.target("Enemy", {0, 0, 3});
    while (f.ai->followState != AIStatef::Pausing) f.s.tw.step(1);
    // Only 0.2 into the 0.5 wind-up, so the flinch comes before the first payload is due.
    f.s.tw.stepSeconds(0.2f);
    f.pet->sendMessage("Flinch", eng::Vec3{});
    EXPECT_EQ(f.ai->followState, AIStatef::Moving);
    // Now 0.6 after the wind-up began, past the 0.5 at which the interrupted hit would have
    // spawned, but only 0.4 after the flinch.
    f.s.tw.stepSeconds(0.4f);
    EXPECT_EQ(f.payloads(), 0u);  // the next combo (started from Moving) is still winding up
}

TEST(AIfriendCTest, EmptyComboNeverSpawns) {
    Family f({0, 0, 1});
    f.ai->attackAnimation.clear();
    f.s.target("Enemy", {0, 0, 3});
    // Long enough for at least two hits of a normal combo, so a count of zero is not just a matter
    // of time.
    f.s.tw.stepSeconds(3.f);
    EXPECT_EQ(f.payloads(), 0u);
}

TEST(AIfriendCTest, NoEnemyFallsBackToTheDummyTarget) {
    Family f({0, 0, 2});
    auto& dummy = f.s.tw.object("Dummy", {0, 0, 50});
    f.ai->dummyTarget = &dummy;
    f.s.tw.step(2);
    EXPECT_EQ(f.ai->followTarget.get(), &dummy);
    auto& enemy = f.s.target("Enemy", {0, 0, 40});  // anywhere in the level wins over the dummy
    f.s.tw.step(1);
    EXPECT_EQ(f.ai->followTarget.get(), &enemy);
}

// Brought to 0 health in the middle of a combo, a companion is down: no more payloads, no
// movement, no target for enemies (it is no longer an "Ally"); healed, it is back on its feet.
TEST(AIfriendCTest, AtZeroHealthItIsDownUntilHealed) {
    Family f({0, 0, 1});
    f.s.target("Enemy", {0, 0, 3});
    while (f.ai->followState != AIStatef::Pausing) f.s.tw.step(1);
    f.st->OnDamage(100000, 0);
    // Taken after the damage, so payloads already spawned do not count against the pet.
    const size_t spawned = f.payloads();
    const eng::Vec3 at = f.pet->transform().position();
    // Gives the pet a reason to walk; an unchanged position then shows that it is down and not
    // merely content where it stands.
    f.master->transform().setPosition({0, 0, -20});
    f.s.tw.stepSeconds(4.f);
    EXPECT_EQ(f.payloads(), spawned);
    EXPECT_EQ(f.pet->transform().position(), at);
    EXPECT_EQ(f.pet->tag(), "Untagged");

    f.st->Heal(50, 0);
    f.s.tw.step(1);
    EXPECT_EQ(f.pet->tag(), "Ally");
    EXPECT_EQ(f.ai->followState, AIStatef::FollowMaster);
    f.s.tw.stepSeconds(1.f);
    EXPECT_LT(f.pet->transform().position().z, at.z - 2) << "makes for its master again";
}

TEST(AIfriendCTest, WithoutMasterItLogsAndDiesEveryFrame) {
    Family f({0, 0, 2}, false);
    eng::prefs().setInt(prowl::keys::CurrentLevel, 7);
    f.s.tw.step(3);
    // Three frames pass, yet the message may appear only once.
    EXPECT_EQ(f.s.tw.log().count("Please Assign It's Master first"), 1);
    EXPECT_EQ(f.st->Currentlevel, 7);  // Death ran (it reads the level first)
    EXPECT_EQ(f.pet->transform().position(), (eng::Vec3{0, 0, 2}));
}

}  // namespace
}  // namespace prowl::test
