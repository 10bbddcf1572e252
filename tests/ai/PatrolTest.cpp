/*
 * Tests creatures that alternate between standing and walking a short leg in a random direction,
 * on the ownAI side and on the enemy side. The patrol shares its object with an AI component: it
 * uses the AI's clips and watches its followState, which decides whether the standing time goes on
 * counting. Setting Run shortens the pauses and raises the speed. The tests step the scene frame
 * by frame and time the changes of state, or call RandomTurning() directly to look at a single
 * leg.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/PatrollingAiC.h"
#include "ai/ownPatrollingAi.h"
#include "survival/Enterwater.h"
#include "tests/ai/AiTestScene.h"

namespace prowl::test {
namespace {

// Times (seconds since the first frame) at which `state` changed.
template <class P>
std::vector<float> stateChanges(AiScene& s, P& p, float seconds) {
    std::vector<float> out;
    int last = p.state;
    // Rounding keeps the frame count right when the division falls just short: 14 s at 1/60 s
    // could come out as 839.99, which a plain cast would cut to 839.
    int frames = int(std::lround(seconds / s.tw.dt()));
    for (int f = 1; f <= frames; ++f) {
        s.tw.step(1);
        // Only the state at the end of a frame is seen, so each time is a whole number of frames
        // counted from this call.
        if (p.state != last) out.push_back(float(f) * s.tw.dt());
        last = p.state;
    }
    return out;
}

// A creature with its AI and patrol but no target, so nothing calls it away from patrolling. The
// patrol is added after the AI, on the same object.
struct Civ {
    AiScene s;
    eng::GameObject* me;
    ownAI* ai;
    ownPatrollingAi* patrol;
    Civ() {
        me = &s.creature("Deer", {});
        ai = &me->addComponent<ownAI>();
        ai->movingAnimation = AiScene::clip("Walk");
        ai->RunAnimation = AiScene::clip("Run");
        ai->idleAnimation = AiScene::clip("Idle");
        patrol = &me->addComponent<ownPatrollingAi>();
        patrol->Duration = 5;
        patrol->Runspeed = 7;
    }
};

// The four phases add up to 13 s and the next change would come at 18 s, so 14 s must show exactly
// four changes.
TEST(PatrolTest, StandsTwoWalksThreeThenStandsDuration) {
    Civ c;
    auto changes = stateChanges(c.s, *c.patrol, 14.f);
    // Stand 2, walk 3, stand Duration (5), walk 3; the waits sum frame times, so allow a few frames.
    ASSERT_EQ(changes.size(), 4u);
    std::vector<float> starts = {0, changes[0], changes[1], changes[2]};
    std::vector<float> lengths = {2, 3, 5, 3};
    for (size_t k = 0; k < lengths.size(); ++k) EXPECT_NEAR(changes[k] - starts[k], lengths[k], 3.5f / 60) << k;
    EXPECT_EQ(c.patrol->speed, c.patrol->Walkspeed);
    EXPECT_TRUE(AiScene::played(*c.me, "Walk"));
    EXPECT_GT(c.me->transform().position().sqrMagnitude(), 1.f);  // the legs moved it
}

TEST(PatrolTest, FleeingStartsAtOnceAndTurnsEvery3Point1Seconds) {
    Civ c;
    c.s.tw.step(1);
    // One frame into the first pause of 2 s, Run must end that pause at once: the very next frame
    // is already in a leg at Runspeed.
    c.patrol->Run = true;
    float before = c.me->transform().eulerAngles().y;
    c.s.tw.step(1);
    EXPECT_EQ(c.patrol->state, 1);
    EXPECT_EQ(c.patrol->i, 1);
    EXPECT_EQ(c.patrol->speed, 7.f);
    EXPECT_FLOAT_EQ(c.patrol->idleDuration, 0.1f);
    EXPECT_NE(c.me->transform().eulerAngles().y, before);
    EXPECT_EQ(c.me->getComponent<eng::Animation>()->player().lastPlayed(), "Run");

    // Leg ends at 3 s, the next starts 0.1 s later, and so on.
    auto changes = stateChanges(c.s, *c.patrol, 6.5f);
    // Legs last 3 s and pauses 0.1 s, giving 3, 3.1, 6.1 and 6.2. The next change is due at 9.2,
    // well after the 6.5 s observed.
    std::vector<float> expected = {3.0f, 3.1f, 6.1f, 6.2f};
    ASSERT_EQ(changes.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(changes[k], expected[k], 2.5f / 60) << k;
}

TEST(PatrolTest, HeadingsAreWholeDegrees) {
    Civ c;
    c.me->transform().setEulerAngles({0, 0, 0});
    for (int k = 0; k < 50; ++k) {
        c.patrol->RandomTurning();
        float y = c.me->transform().eulerAngles().y;
        EXPECT_NEAR(y, std::round(y), 1e-2f);
        EXPECT_GE(y, 0.f);
        EXPECT_LT(y, 359.5f);
    }
}

TEST(PatrolTest, OwnPatrolWandersWhileChasingButEnemyPatrolOnlyWhileIdle) {
    for (bool enemySide : {false, true}) {
        SCOPED_TRACE(enemySide ? "PatrollingAiC" : "ownPatrollingAi");
        AiScene s;
        auto& me = s.creature("Boar", {});
        // Pointers to the two fields let the rest of the loop treat both patrol classes alike.
        // They point into components of this scene and end with it.
        float* wait;
        AIState* aiState;
        if (enemySide) {
            auto& ai = me.addComponent<AIsetC>();
            aiState = &ai.followState;
            wait = &me.addComponent<PatrollingAiC>().wait;
        } else {
            auto& ai = me.addComponent<ownAI>();
            aiState = &ai.followState;
            wait = &me.addComponent<ownPatrollingAi>().wait;
        }
        s.tw.step(1);
        *aiState = AIState::Moving;  // no target: the AI leaves the state alone
        s.tw.stepSeconds(1.f);
        // With the AI in Moving, the enemy patrol may have counted only the first idle frame,
        // about 0.017 s, while ownPatrollingAi has gone on counting through the whole second.
        if (enemySide) EXPECT_LT(*wait, 0.05f);
        else EXPECT_GT(*wait, 0.9f);
        *aiState = AIState::Pausing;
        float held = *wait;
        s.tw.stepSeconds(0.5f);
        // Exact equality is intended: in Pausing neither side may add to the time or set it back
        // to zero.
        EXPECT_EQ(*wait, held);  // the interrupted pause resumes later where it stopped
    }
}

TEST(PatrolTest, EnemyPatrolLegClipsAndSpeeds) {
    struct Case {
        const char* name;
        bool swim, run;
        const char* clip;
        float speed;
    } cases[] = {
        {"Boar", false, false, "Walk", 2},
        {"Boar", false, true, "Run", 4},
        {"crocodile", true, false, "Swiming Leg", 2},
        {"crocodile", true, true, "Swiming Leg", 4},
        {"crocodile", false, false, "Walk", 2},
        {"Boar", true, false, "Walk", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " swim=" << c.swim << " run=" << c.run);
        AiScene s;
        auto& me = s.creature(c.name, {});
        auto& ai = me.addComponent<AIsetC>();
        ai.movingAnimation = AiScene::clip("Run");
        ai.walkAnimation = AiScene::clip("Walk");
        auto& p = me.addComponent<PatrollingAiC>();
        s.tw.step(1);
        // Both flags are set right before RandomTurning(), which picks clip and speed during the
        // call. Water changes the clip for the crocodile alone, and the speed still follows Run: 2
        // when walking, 4 when running.
        Enterwater::swim = c.swim;
        p.Run = c.run;
        p.RandomTurning();
        EXPECT_EQ(me.getComponent<eng::Animation>()->player().lastPlayed(), c.clip);
        EXPECT_EQ(p.speed, c.speed);
    }
}

}  // namespace
}  // namespace prowl::test
