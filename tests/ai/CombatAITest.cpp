// ownAI and AIsetC share one state machine; the typed tests run it on both sides.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/AIsetC.h"
#include "ai/ownAI.h"
#include "survival/Enterwater.h"
#include "tests/ai/AiTestScene.h"

namespace prowl::test {
namespace {

// One creature at the origin facing one target, the starting point of most fights below. The raw
// pointers lead into the scene held in s, so they are good only while this Rig lives, and a copied
// Rig would still point into the first one's scene.
template <class AI>
struct Rig {
    AiScene s;
    eng::GameObject* me = nullptr;
    AI* ai = nullptr;
    StatusC* st = nullptr;
    eng::GameObject* foe = nullptr;

    // No frame runs in here, so a test can still change fields such as stability or detectRange
    // before the AI makes its first decision. A health below 100 makes the creature count as hurt
    // from the start.
    explicit Rig(eng::Vec3 targetPos, int health = 100, std::string name = "Beast") {
        me = &s.creature(std::move(name), {});
        st = me->getComponent<StatusC>();
        st->health = health;
        ai = &me->addComponent<AI>();
        ai->idleAnimation = AiScene::clip("Idle");
        ai->attackAnimation = AiScene::clip("Bite");
        ai->hurtAnimation = AiScene::clip("Hurt");
        // The chase clip sits in a different field on each side. ownAI has a movingAnimation as
        // well, but that one holds its walking clip, so the choice has to go by type. if constexpr
        // drops the other branch, so AIsetC needs no RunAnimation member.
        if constexpr (std::is_same_v<AI, ownAI>) ai->RunAnimation = AiScene::clip("Run");
        else ai->movingAnimation = AiScene::clip("Run");
        ai->bulletPrefab = s.payload();
        foe = &s.target("Player", targetPos);
        ai->followTarget = foe;
    }
    size_t payloads() { return s.payloads().size(); }
};

template <class AI>
class CombatAITest : public ::testing::Test {};
using Sides = ::testing::Types<ownAI, AIsetC>;
TYPED_TEST_SUITE(CombatAITest, Sides);

// Tag expected on the payload of an ordinary attack. It differs from skillTag() on the ownAI side:
// "Ally" for a bite but "Civilian" for a skill, while AIsetC marks both "Enemy".
template <class AI>
const char* attackTag() {
    return std::is_same_v<AI, ownAI> ? "Ally" : "Enemy";
}
template <class AI>
const char* skillTag() {
    return std::is_same_v<AI, ownAI> ? "Civilian" : "Enemy";
}

// Each case builds a fresh Rig and reads the state after two frames. The hurt case lies far
// outside the normal limits: 60 ahead and 50 up is about 78 away, yet one lost health point is
// enough to start the chase.
TYPED_TEST(CombatAITest, NoticesTargetsByDistanceHeightAndHurt) {
    struct Case {
        eng::Vec3 target;
        int health;
        AIState expected;
    } cases[] = {
        {{0, 0, 10}, 100, AIState::Moving},  {{0, 4, 10}, 100, AIState::Moving},  // 4 up is still seen
        {{0, 4.5f, 10}, 100, AIState::Idle},                                      // 4.5 up is ignored while unhurt
        {{0, 0, 15}, 100, AIState::Idle},                                         // detectRange is strict
        {{0, 50, 60}, 99, AIState::Moving},  // hurt: chases whatever the distance and height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "target " << c.target.y << " up, " << c.target.z << " ahead, health "
                                        << c.health);
        Rig<TypeParam> r(c.target, c.health);
        r.s.tw.step(2);
        EXPECT_EQ(r.ai->followState, c.expected);
    }
}

TYPED_TEST(CombatAITest, AttacksAtExactlyApproachDistance) {
    // A target exactly 2 away must already count as reached. If the comparison were strict, the
    // creature would stay in Moving here and never start the bite.
    Rig<TypeParam> r({0, 0, 2});
    r.s.tw.step(2);
    EXPECT_EQ(r.ai->followState, AIState::Pausing);
    EXPECT_TRUE(r.ai->attacking);
    EXPECT_TRUE(AiScene::played(*r.me, "Bite"));
    // The two waits bracket the wind-up: no payload 0.25 s after the attack was seen to start, one
    // payload by 0.35 s. A change to the attack timing has to stay inside that window or move
    // these numbers.
    r.s.tw.stepSeconds(0.25f);
    EXPECT_EQ(r.payloads(), 0u);  // still winding up
    r.s.tw.stepSeconds(0.1f);
    auto p = r.s.payloads();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0]->shooterTag, attackTag<TypeParam>());
    EXPECT_EQ(p[0]->shooter.get(), r.me);
    // Recovery, then the next attack on the same spot.
    r.s.tw.stepSeconds(0.85f);
    EXPECT_EQ(r.payloads(), 2u);
}

TYPED_TEST(CombatAITest, GivesUpAtExactlyLostSightWithFullHealth) {
    // Health 40 lets the creature notice a target 100 away, which is also exactly the distance at
    // which it gives up. Giving up restores health to 100; a creature left hurt would notice the
    // same target again and start over.
    Rig<TypeParam> r({0, 0, 100}, 40);
    r.s.tw.step(2);
    EXPECT_EQ(r.ai->followState, AIState::Idle);
    EXPECT_EQ(r.st->health, 100);
    r.s.tw.step(10);
    EXPECT_EQ(r.ai->followState, AIState::Idle);  // healed, so the far target is ignored now
}

TYPED_TEST(CombatAITest, HitDuringWindUpCancelsThePayload) {
    Rig<TypeParam> r({0, 0, 2});
    r.s.tw.step(3);
    ASSERT_TRUE(r.ai->attacking);
    // The hit arrives as a message by name, so the AI's handler is looked up on the object and not
    // called directly. It has to come after the attack has begun but before its payload appears,
    // which is why only three frames have run.
    r.me->sendMessage("Flinch", eng::Vec3{0, 0, -1});
    EXPECT_TRUE(r.ai->flinch);
    EXPECT_EQ(r.ai->followState, AIState::Moving);
    EXPECT_TRUE(AiScene::played(*r.me, "Hurt"));
    // Half a second is longer than a whole wind-up, so a payload from the cancelled attack would
    // have shown up by now. The flinch itself must also be over by then.
    r.s.tw.stepSeconds(0.5f);
    EXPECT_EQ(r.payloads(), 0u);
    EXPECT_FALSE(r.ai->flinch);
    // Back in Moving it reaches the target again and the next attack lands.
    r.s.tw.stepSeconds(0.3f);
    EXPECT_EQ(r.payloads(), 1u);
    // The two sides differ here: the hit leaves "hurt" in the log for ownAI, and AIsetC must not
    // write it.
    EXPECT_EQ(r.s.tw.log().contains("hurt"), (std::is_same_v<TypeParam, ownAI>));
}

TYPED_TEST(CombatAITest, StabilityIgnoresHits) {
    Rig<TypeParam> r({0, 0, 2});
    // With stability set, a hit in the middle of the wind-up changes neither flinch nor
    // cancelAttack, and the state stays Pausing. The bite then lands on its usual schedule, as if
    // no message had come.
    r.ai->stability = true;
    r.s.tw.step(3);
    r.me->sendMessage("Flinch", eng::Vec3{});
    EXPECT_FALSE(r.ai->flinch);
    EXPECT_FALSE(r.ai->cancelAttack);
    EXPECT_EQ(r.ai->followState, AIState::Pausing);
    r.s.tw.stepSeconds(0.3f);
    EXPECT_EQ(r.payloads(), 1u);
}

TYPED_TEST(CombatAITest, ActivateSkillWindsUpForAttackCast) {
    Rig<TypeParam> r({0, 0, 10});
    // The target is 10 away, so a detectRange of 5 keeps the creature from chasing it. Any payload
    // counted below therefore comes from the skill and not from an ordinary attack.
    r.ai->detectRange = 5;  // keep it idle
    r.s.tw.step(1);
    eng::GameObject* skill = r.s.payload("Skill");
    // The last argument is the range: 10 is less than 20, so the cast starts. freeze is set within
    // the call itself, before another frame runs, and is released again once the cast is over.
    r.ai->ActivateSkill(skill, 2.f, 3.f, "Bite", 20.f);
    EXPECT_TRUE(r.ai->freeze);
    r.s.tw.stepSeconds(0.25f);
    EXPECT_EQ(r.payloads(), 0u);
    r.s.tw.stepSeconds(0.1f);
    auto p = r.s.payloads();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0]->shooterTag, skillTag<TypeParam>());
    r.s.tw.stepSeconds(0.5f);
    EXPECT_FALSE(r.ai->freeze);

    // Out of range, silenced or already casting: nothing.
    r.ai->ActivateSkill(skill, 0, 0, "Bite", 10.f);  // the target is exactly 10 away: not strictly nearer
    // Silence is tested with a range of 20, which was good enough for the first cast, so distance
    // can't be the reason for the refusal. The one-second wait then covers both refused calls: the
    // count must stay at the single payload from before.
    r.st->silence = true;
    r.ai->ActivateSkill(skill, 0, 0, "Bite", 20.f);
    r.s.tw.stepSeconds(1.f);
    EXPECT_EQ(r.payloads(), 1u);
}

TYPED_TEST(CombatAITest, OnlyTheEnemyTurnsWhileChasing) {
    // The target stands off to the side along +x while the creature starts out facing +z. Turning
    // and not turning therefore move it along different axes, and the position shows which one
    // happened.
    Rig<TypeParam> r({10, 0, 0});
    r.s.tw.step(5);
    ASSERT_EQ(r.ai->followState, AIState::Moving);
    eng::Vec3 f = r.me->transform().forward();
    // The constant belongs to the AI class, so each side states its own rule. A side that turns
    // must face the target within five frames and have moved along x.
    if (TypeParam::kTurnWhileChasing) {
        EXPECT_NEAR(f.x, 1, 1e-3);
        EXPECT_GT(r.me->transform().position().x, 0.1f);
    } else {
        EXPECT_NEAR(f.z, 1, 1e-3);  // ownAI keeps running the way it faces
        EXPECT_GT(r.me->transform().position().z, 0.1f);
    }
}

TYPED_TEST(CombatAITest, NoTargetNoAction) {
    // The target stands 40 away so that AIsetC, which searches for itself, can't fill followTarget
    // again after it is cleared: an unhurt enemy looks only as far as detectRange. A nearer object
    // would give it something to chase.
    Rig<TypeParam> r({0, 0, 40});
    r.ai->followTarget = nullptr;
    r.s.tw.step(30);
    EXPECT_EQ(r.ai->followState, AIState::Idle);
    EXPECT_EQ(r.me->transform().position(), eng::Vec3{});
}

// --- the enemy's own search and clips ---

TEST(AIsetCTest, TagsItselfAndPicksTheNearestPlayerOrAlly) {
    AiScene s;
    auto& me = s.creature("Wolf", {});
    auto& ai = me.addComponent<AIsetC>();
    auto& player = s.target("Player", {0, 0, 10});
    s.target("Civilian", {0, 0, 3});  // other tags are never candidates
    s.tw.step(1);
    EXPECT_EQ(me.tag(), "Enemy");
    EXPECT_EQ(ai.followTarget.get(), &player);
    auto& ally = s.target("Ally", {0, 0, 6});
    s.tw.step(1);
    EXPECT_EQ(ai.followTarget.get(), &ally);
    ally.transform().setPosition({0, 0, 40});  // out of range: the last target is kept
    s.tw.step(1);
    // With the Ally at 40, the player 10 away is the nearest candidate in range, so the target
    // goes back to it.
    EXPECT_EQ(ai.followTarget.get(), &player);
}

// The hurt range is 15 + 100 + 3 = 118, measured to the collider's surface, while noticing goes by
// the distance to the target's position. At 15.2 ahead a capsule reaching 0.5 towards the enemy is
// 14.7 away, so it is found, but 15.2 is past detectRange and the state stays Idle.
TEST(AIsetCTest, HurtEnemySearchesDetectPlusLostSightPlusThree) {
    struct Case {
        eng::Vec3 player;
        int health;
        bool found;
        AIState state;
    } cases[] = {
        {{0, 30, 112}, 99, true, AIState::Moving},  // 116 away and far above: inside 118 while hurt
        {{0, 0, 119}, 99, false, AIState::Idle},    // the capsule's near side is 118.5 away
        {{0, 0, 20}, 100, false, AIState::Idle},    // unhurt: only detectRange
        {{0, 0, 15.2f}, 100, true, AIState::Idle},  // a touching collider is found, but 15.2 is not noticed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.player.z << " ahead, health " << c.health);
        AiScene s;
        auto& me = s.creature("Wolf", {});
        me.getComponent<StatusC>()->health = c.health;
        auto& ai = me.addComponent<AIsetC>();
        auto& player = s.target("Player", c.player);
        // A single frame must be enough both to find the target and to react to it, since the
        // first case expects Moving straight away.
        s.tw.step(1);
        EXPECT_EQ(ai.followTarget.get(), c.found ? &player : nullptr);
        EXPECT_EQ(ai.followState, c.state);
    }
}

TEST(AIsetCTest, LargeCollidersCountByTheirSurfaceNotTheirCentre) {
    AiScene s;
    auto& me = s.creature("Wolf", {});
    auto& ai = me.addComponent<AIsetC>();
    auto& wall = s.tw.object("Fort", {0, 0, 30});  // centre 30 away, near face 10 away
    wall.setTag("Ally");
    // The box is 40 long in z and centred at 30, so its near face lies at 30 - 20 = 10, inside the
    // range of 15. A search by centre would miss it.
    wall.addComponent<eng::BoxCollider>().size = {4, 4, 40};
    s.tw.step(1);
    EXPECT_EQ(ai.followTarget.get(), &wall);
}

TEST(AIsetCTest, ColliderGainedMidFrameIsSeenByTheNextEnemy) {
    AiScene s;
    auto& a = s.creature("Wolf", {}).addComponent<AIsetC>();
    auto& b = s.creature("Hyena", {2, 0, 0}).addComponent<AIsetC>();
    auto& player = s.target("Player", {0, 0, 40});
    s.tw.step(1);
    ASSERT_EQ(a.followTarget.get(), nullptr);
    // Same frame: the player grows a long box whose near face is 5 away.
    player.addComponent<eng::BoxCollider>().size = {4, 4, 70};
    // Calling update() directly keeps both searches in the same frame, with no world step between
    // them. b goes first and a second, so whatever b's search refreshed must serve a as well. The
    // box reaches from 40 - 35 = 5.
    b.update();
    a.update();
    EXPECT_EQ(b.followTarget.get(), &player);
    EXPECT_EQ(a.followTarget.get(), &player);
}

// Dereferences without a check, so it may only be given objects that carry a capsule, as the
// scene's targets do.
eng::CapsuleCollider& capsuleOf(eng::GameObject& o) { return *o.getComponent<eng::CapsuleCollider>(); }

// Between two enemies' searches in one frame a target can move, grow, be re-tagged, switched
// on or off: the next search sees the change, though nothing it keeps was taken again.
TEST(AIsetCTest, SearchLaterInTheFrameSeesWhatChangedSinceTheLastOne) {
    using Change = void (*)(eng::GameObject&);
    struct Case {
        const char* what;
        float ahead;      // where X starts; Y, when there, stands 5 beyond it
        const char* tag;  // X's tag before the change
        bool active, enabled, withY;
        Change change;
        bool findsX;  // after the change: X, else Y (or nothing without Y)
    };
    const Change moveNear = [](eng::GameObject& x) { x.transform().setPosition({0, 0, 5}); };
    const Change moveFar = [](eng::GameObject& x) { x.transform().setPosition({0, 0, 40}); };
    // The object stays at 30 and only its collider moves: 30 - 25 puts the centre at 5. The next
    // change brings the surface to 30 - 18 = 12 instead. Both are inside 15, and neither touches
    // the transform.
    const Change shiftCentre = [](eng::GameObject& x) { capsuleOf(x).center = {0, 0, -25}; };
    const Change grow = [](eng::GameObject& x) { capsuleOf(x).radius = 18; };
    const Change tagAlly = [](eng::GameObject& x) { x.setTag("Ally"); };
    const Change tagOther = [](eng::GameObject& x) { x.setTag("Civilian"); };
    const Change switchOn = [](eng::GameObject& x) { x.setActive(true); };
    const Change switchOff = [](eng::GameObject& x) { x.setActive(false); };
    const Change enable = [](eng::GameObject& x) { capsuleOf(x).setEnabled(true); };
    const Change disable = [](eng::GameObject& x) { capsuleOf(x).setEnabled(false); };
    const Case cases[] = {
        {"moves into range", 30, "Ally", true, true, false, moveNear, true},
        {"collider centre shifted into range", 30, "Ally", true, true, false, shiftCentre, true},
        {"collider grows into range", 30, "Ally", true, true, false, grow, true},
        {"tagged Ally", 5, "Civilian", true, true, false, tagAlly, true},
        {"switched on", 5, "Ally", false, true, false, switchOn, true},
        {"collider enabled", 5, "Ally", true, false, false, enable, true},
        {"moves away", 5, "Ally", true, true, true, moveFar, false},
        {"tagged Civilian", 5, "Ally", true, true, true, tagOther, false},
        {"switched off", 5, "Ally", true, true, true, switchOff, false},
        {"collider disabled", 5, "Ally", true, true, true, disable, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AiScene s;
        auto& a = s.creature("Wolf", {}).addComponent<AIsetC>();
        auto& x = s.target(c.tag, {0, 0, c.ahead}, "X");
        x.setActive(c.active);
        capsuleOf(x).setEnabled(c.enabled);
        eng::GameObject* y = c.withY ? &s.target("Player", {0, 0, c.ahead + 5}, "Y") : nullptr;
        s.tw.step(1);
        // Confirms the starting point before the change: X at 5 wins over Y at 10, and a hidden X
        // is not found at all. Without this check a case could pass although the change had no
        // effect.
        ASSERT_EQ(a.followTarget.get(), c.withY ? &x : nullptr);
        c.change(x);
        a.update();  // the same frame
        EXPECT_EQ(a.followTarget.get(), c.findsX ? &x : y);
    }
}

TEST(AIsetCTest, CrocodileSwimsOnlyWhileTheWaterFlagIsSet) {
    struct Case {
        const char* name;
        bool swim;
        const char* chase;
        const char* attack;
    } cases[] = {
        {"crocodile", true, "Swiming Leg", "Swiming Attack"},
        {"crocodile", false, "Run", "Bite"},
        {"Wolf", true, "Run", "Bite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " swim=" << c.swim);
        Rig<AIsetC> r({0, 0, 6}, 100, c.name);
        // The flag belongs to the class and is shared by all creatures, so each case writes it,
        // the false ones included.
        Enterwater::swim = c.swim;
        r.s.tw.step(2);
        ASSERT_EQ(r.ai->followState, AIState::Moving);
        EXPECT_EQ(r.me->getComponent<eng::Animation>()->player().lastPlayed(), c.chase);
        // From 6 away, where the creature chases, the target jumps to 1, inside the approach
        // distance of 2. The same creature thus goes from its chase clip to its attack clip.
        r.foe->transform().setPosition({0, 0, 1});
        r.s.tw.step(2);
        ASSERT_TRUE(r.ai->attacking);
        EXPECT_TRUE(AiScene::played(*r.me, c.attack));
        // The clip of the other mode must not have played either. The name is compared through
        // std::string because comparing two char pointers would compare addresses and not text.
        EXPECT_FALSE(AiScene::played(*r.me, c.swim && c.name == std::string("crocodile") ? "Bite" : "Swiming Attack"));
    }
}

TEST(AIsetCTest, HurtClipPlaysOnLayerTen) {
    // The target at 40 is out of range, so no fight disturbs the clips. The layers are read after
    // one frame, with the hurt clip on its own layer and the run clip on layer 0.
    Rig<AIsetC> r({0, 0, 40});
    r.s.tw.step(1);
    EXPECT_EQ(AiScene::layerOf(*r.me, "Hurt"), AIsetC::kHurtLayer);
    EXPECT_EQ(AiScene::layerOf(*r.me, "Run"), 0);
}

}  // namespace
}  // namespace prowl::test
