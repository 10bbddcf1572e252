// Monster skills: warm-up and cast rhythm, the frozen skip, the hand-over to the enemy AI
// and the choice among several skills.
#include "player/MonsterSkillC.h"

#include <gtest/gtest.h>

#include <set>

#include "ai/AIsetC.h"
#include "engine/components/Animation.h"
#include "engine/core/World.h"
#include "level/StatusC.h"
#include "tests/support/TestWorld.h"

using namespace prowl;

namespace {

// A monster with one skill and, unless told otherwise, an enemy AI. Without the AI, ai stays null,
// so only tests that ask for it may use that pointer.
struct MonsterScene {
    eng::test::TestWorld tw;
    eng::GameObject* monster = nullptr;
    MonsterSkillC* skills = nullptr;
    AIsetC* ai = nullptr;
    StatusC* status = nullptr;

    explicit MonsterScene(bool withAI = true) {
        monster = &tw.object("Ogre");
        status = &monster->addComponent<StatusC>();
        if (withAI) ai = &monster->addComponent<AIsetC>();
        skills = &monster->addComponent<MonsterSkillC>();
        skills->skillSet[0].castEffect = effect("Glow");
    }

    // Makes an inert template with the shared tag. The tag search passes over it, so a found
    // object is a spawned copy.
    eng::GameObject* effect(const char* name) {
        eng::GameObject& e = tw.world().createInert(name);
        e.setTag("fx");
        return &e;
    }

    // Returns null while no cast effect is alive, which is how the tests see that nothing is being
    // cast.
    eng::GameObject* liveEffect() { return eng::findWithTag("fx"); }
};

}  // namespace

TEST(MonsterSkillC, FirstCastComesThreeAndAHalfSecondsInAndRepeatsEveryFour) {
    MonsterScene s;
    // The checks at 3.45 s and 3.55 s bracket the first cast at 3.5 s.
    s.tw.stepSeconds(3.45f);
    EXPECT_EQ(s.liveEffect(), nullptr);
    s.tw.stepSeconds(0.1f);
    eng::GameObject* fx = s.liveEffect();
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(s.skills->onSkill);
    EXPECT_EQ(fx->transform().parent(), &s.monster->transform()) << "the cast effect moves with the monster";

    s.tw.stepSeconds(0.5f);  // past castTime
    EXPECT_EQ(s.liveEffect(), nullptr);
    // Now at 5.55 s: the effect went first, but onSkill stays set until the later delay has also
    // run out.
    s.tw.stepSeconds(1.5f);  // past delayTime
    EXPECT_FALSE(s.skills->onSkill);

    s.tw.stepSeconds(1.8f);  // 7.35 s: the second cycle is still counting
    EXPECT_EQ(s.liveEffect(), nullptr);
    // This reaches 7.65 s, just past the second cast at 3.5 + 4 = 7.5 s.
    s.tw.stepSeconds(0.3f);
    EXPECT_NE(s.liveEffect(), nullptr);
}

TEST(MonsterSkillC, FrozenMonsterSkipsAttemptsAndCastsOnceThawed) {
    MonsterScene s;
    s.status->freeze = true;
    // Long enough for the casts at 3.5 s and 7.5 s that an unfrozen monster would have made.
    s.tw.stepSeconds(10);
    EXPECT_EQ(s.liveEffect(), nullptr);
    EXPECT_FALSE(s.skills->onSkill);

    s.status->freeze = false;
    s.tw.stepSeconds(2.1f);  // at most one more delay
    EXPECT_NE(s.liveEffect(), nullptr);
}

// The AI casts only within the distance it is given, and plays the skill's clip.
TEST(MonsterSkillC, HandsTheSkillToTheEnemyAIWithItsClipAndDistance) {
    for (float targetDistance : {3.f, 6.f}) {
        SCOPED_TRACE(targetDistance);
        MonsterScene s;
        auto& anim = s.monster->addComponent<eng::Animation>();
        anim.player().addClip("Roar", 1.f);
        // The skill holds the clip and not its name, so it must be the very clip registered with
        // the player for "Roar" to be found.
        s.skills->skillSet[0].skillAnimation = anim.player().state("Roar")->clip;
        s.ai->followTarget = &s.tw.object("Prey", {0, 0, targetDistance});

        s.tw.stepSeconds(3.6f);
        // Worked out from the skill's own distance, so a changed default is followed. Both
        // outcomes are tested only while that distance lies above 3 and at most 6.
        const bool inReach = targetDistance < s.skills->skillDistance;
        EXPECT_EQ(s.ai->castSkill, inReach);
        EXPECT_EQ(anim.player().lastPlayed() == "Roar", inReach);
    }
}

TEST(MonsterSkillC, OneSkillNeedsNoDrawAndSeveralAreAllChosen) {
    {
        MonsterScene s;
        s.tw.step(2);
        // Read after two steps, so numbers drawn during start-up don't count.
        const uint64_t before = eng::Random::global().state();
        s.tw.stepSeconds(4);
        ASSERT_TRUE(s.skills->onSkill);
        // An unchanged generator state proves that no number was drawn for the choice, which keeps
        // the random sequence the same for other users.
        EXPECT_EQ(eng::Random::global().state(), before);
    }
    {
        MonsterScene s;
        // No delay and very short times pack many casts into the loop below, so each skill gets
        // many chances to be drawn.
        s.skills->delay = 0;
        s.skills->skillSet.resize(3);
        const char* names[] = {"GlowA", "GlowB", "GlowC"};
        for (int i = 0; i < 3; ++i) {
            s.skills->skillSet[i].castEffect = s.effect(names[i]);
            s.skills->skillSet[i].castTime = 0.05f;
            s.skills->skillSet[i].delayTime = 0.05f;
        }
        std::set<std::string> seen;
        s.tw.step(2);
        // Ends as soon as all three names are seen. The limit of 20 s at 60 fps only matters when
        // an entry is never chosen.
        for (int f = 0; f < 60 * 20 && seen.size() < 3; ++f) {
            s.tw.step();
            // Checked after every step because an effect lives just 0.05 s, about three frames.
            if (eng::GameObject* fx = s.liveEffect()) seen.insert(fx->name());
        }
        EXPECT_EQ(seen.size(), 3u) << "the last entry must be reachable too";
    }
}

TEST(MonsterSkillC, WithoutEnemyAINothingIsCastAndItSaysSoOnce) {
    MonsterScene s(false);
    // Casts would have been due at 3.5, 7.5 and 11.5 s, so a single log entry shows the message
    // isn't repeated per attempt.
    s.tw.stepSeconds(12);
    EXPECT_EQ(s.liveEffect(), nullptr);
    EXPECT_FALSE(s.skills->onSkill);
    EXPECT_EQ(s.tw.log().count("no AIsetC"), 1);
}
