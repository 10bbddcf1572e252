// The water flag, the poison hazard and the mate celebration.
#include <gtest/gtest.h>

#include "engine/components/Animation.h"
#include "engine/components/AudioSource.h"
#include "engine/components/Physics.h"
#include "engine/store/Stores.h"
#include "level/Keys.h"
#include "level/gameplay.h"
#include "survival/Enterwater.h"
#include "survival/findMate.h"
#include "survival/poison.h"
#include "tests/support/TestWorld.h"

using namespace prowl;

namespace {

// A tagged creature with a character controller, which is what the trigger volumes in these tests
// react to; the tag decides how they treat it.
eng::GameObject& mover(eng::test::TestWorld& tw, const char* name, const char* tag, eng::Vec3 pos) {
    eng::GameObject& o = tw.object(name, pos);
    o.setTag(tag);
    o.addComponent<eng::CharacterController>();
    return o;
}

// A trigger centred on the origin that reaches 3 units along x and z and 2 along y. Positions such
// as (1, 0, 2) are inside, and anything at 50 is well outside.
eng::GameObject& triggerBox(eng::test::TestWorld& tw, const char* name) {
    eng::GameObject& o = tw.object(name);
    auto& box = o.addComponent<eng::BoxCollider>();
    box.isTrigger = true;
    box.size = {6, 4, 6};
    return o;
}

}  // namespace

// ---------------------------------------------------------------------------
// Water

TEST(Enterwater, EnemiesStayingSetTheFlagAndAnyEnemyLeavingClearsIt) {
    eng::test::TestWorld tw;
    triggerBox(tw, "Lake").addComponent<Enterwater>();
    eng::GameObject& croc = mover(tw, "Croc", "Enemy", {0, 0, 0});
    eng::GameObject& player = mover(tw, "Snake", "Player", {50, 0, 0});
    tw.step(3);
    EXPECT_TRUE(Enterwater::swim);

    // The player enters and leaves while the crocodile stays in the water, so a handler that
    // ignored tags would clear the flag on this exit.
    player.transform().setPosition({0, 0, 1});
    tw.step(3);
    player.transform().setPosition({50, 0, 0});  // other tags change nothing
    tw.step(3);
    EXPECT_TRUE(Enterwater::swim);

    croc.transform().setPosition({50, 0, 50});
    tw.step(3);
    EXPECT_FALSE(Enterwater::swim);
}

// Calls the handlers directly instead of moving objects and stepping, which fixes the order of
// events exactly. The flag is a plain on/off value: an exit clears it whoever remains, and the
// next stay event sets it again.
TEST(Enterwater, OneOfTwoLeavingClearsUntilTheOtherIsSeenStaying) {
    eng::test::TestWorld tw;
    auto& water = triggerBox(tw, "Lake").addComponent<Enterwater>();
    auto& a = *mover(tw, "CrocA", "Enemy", {0, 0, 0}).getComponent<eng::CharacterController>();
    auto& b = *mover(tw, "CrocB", "Enemy", {1, 0, 0}).getComponent<eng::CharacterController>();
    water.onTriggerStay(a);
    water.onTriggerStay(b);
    EXPECT_TRUE(Enterwater::swim);
    water.onTriggerExit(a);
    EXPECT_FALSE(Enterwater::swim);  // even though B is still in
    water.onTriggerStay(b);
    EXPECT_TRUE(Enterwater::swim);
}

// ---------------------------------------------------------------------------
// Poison hazard

struct PoisonScene {
    eng::test::TestWorld tw;
    poison* hazard = nullptr;
    eng::GameObject* player = nullptr;
    eng::GameObject *fail = nullptr, *map = nullptr, *cfpp = nullptr, *score = nullptr;

    // The tag goes on the one creature standing in the swamp. `player` points at that creature
    // even when a test tags it as something else.
    explicit PoisonScene(const char* touchingTag) {
        hazard = &triggerBox(tw, "Swamp").addComponent<poison>();
        for (const char* skin : {"Skin0", "Skin1", "Skin2"}) {
            // The templates are inert, so bodies() does not find them despite their tag and sees
            // only bodies spawned by the hazard.
            eng::GameObject& body = tw.world().createInert(skin);
            body.setTag("ragdol");
            hazard->deathBody.push_back(&body);
        }
        // Placed off centre and turned by 45 degrees, so a body that takes over the creature's
        // position and heading can be told from one left at the defaults.
        player = &mover(tw, "Snake", touchingTag, {1, 0, 2});
        player->transform().setRotation(eng::Quat::euler(0, 45, 0));
        hazard->Player = player;
        fail = &tw.object("Fail");
        // Starts hidden while the map, controls and score start visible, so all four must change
        // before panelsShowFailure() is true.
        fail->setActive(false);
        map = &tw.object("Map");
        cfpp = &tw.object("Controls");
        score = &tw.object("Score");
        hazard->fail = fail;
        hazard->map = map;
        hazard->cfpp = cfpp;
        hazard->score = score;
    }

    std::vector<eng::GameObject*> bodies() {
        std::vector<eng::GameObject*> out;
        eng::findAllWithTag("ragdol", out);
        return out;
    }
    bool panelsShowFailure() const {
        return fail->activeSelf() && !map->activeSelf() && !cfpp->activeSelf() && !score->activeSelf();
    }
};

TEST(PoisonHazard, PlayerDiesIntoTheBodyOfItsSkin) {
    PoisonScene sc("Player");
    // Stored after the scene is built, because constructing its TestWorld resets the stores, and
    // before the first step, so the hazard can read it. The value is an index into deathBody: 2
    // picks the third template, Skin2.
    eng::prefs().setInt(keys::SetTexture, 2);
    sc.tw.step(3);
    EXPECT_TRUE(sc.tw.log().contains("dead1"));
    EXPECT_EQ(sc.hazard->setTexture, 2);
    EXPECT_FALSE(sc.player->activeSelf());
    auto bodies = sc.bodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]->name(), "Skin2");
    EXPECT_LT(eng::Vec3::distance(bodies[0]->transform().position(), {1, 0, 2}), 1e-4f);
    EXPECT_NEAR(bodies[0]->transform().eulerAngles().y, 45, 0.01f);
    EXPECT_TRUE(sc.panelsShowFailure());
}

// The templates have indices 0 to 2, so skin 3 is one past the end. No body appears and an error
// is logged, but the player is still removed and the failure panels still shown.
TEST(PoisonHazard, SkinWithoutABodyStillFailsTheMission) {
    PoisonScene sc("Player");
    eng::prefs().setInt(keys::SetTexture, 3);
    sc.tw.step(3);
    EXPECT_TRUE(sc.bodies().empty());
    EXPECT_TRUE(sc.tw.log().contains(eng::LogLevel::Error, "no deathBody template for skin 3"));
    EXPECT_FALSE(sc.player->activeSelf());
    EXPECT_TRUE(sc.panelsShowFailure());
}

// The creature stands in the same place as in the tests above and differs only in its tag, so the
// tag alone must spare it.
TEST(PoisonHazard, OtherCreaturesAreUnharmed) {
    PoisonScene sc("Enemy");
    sc.tw.step(3);
    EXPECT_TRUE(sc.player->activeSelf());
    EXPECT_TRUE(sc.bodies().empty());
    EXPECT_FALSE(sc.fail->activeSelf());
    EXPECT_FALSE(sc.tw.log().contains("dead1"));
}

// ---------------------------------------------------------------------------
// Mate celebration

TEST(FindMate, CelebratesOncePerFindAndEndsAfterFiveSeconds) {
    eng::test::TestWorld tw;
    // Builds a mate with both clips, a sound and two hidden objects whose visibility shows whether
    // it is celebrating.
    auto makeMate = [&](const char* name) -> findMate& {
        eng::GameObject& o = tw.object(name);
        auto& anim = o.addComponent<eng::Animation>();
        anim.addClip(eng::makeClip("Idle"));
        anim.addClip(eng::makeClip("Sweeming Leg"));
        o.addComponent<eng::AudioSource>();
        auto& m = o.addComponent<findMate>();
        m.love = &tw.object(std::string(name) + "Love");
        m.jashn = &tw.object(std::string(name) + "Jashn");
        m.love->setActive(false);
        m.jashn->setActive(false);
        m.attackSound = std::make_shared<const eng::AudioClip>(eng::AudioClip{"cheer", 3});
        return m;
    };
    findMate& a = makeMate("MateA");
    findMate& b = makeMate("MateB");
    tw.step();
    // The test never assigns anim; findMate has filled it in and started Idle by the end of its
    // first frame.
    EXPECT_TRUE(a.anim->isPlaying("Idle"));

    // One static flag serves both mates. The mate that celebrates clears it, which keeps the other
    // from joining in.
    gameplay::find = true;
    tw.step();
    EXPECT_FALSE(gameplay::find);
    // The first mate to notice takes the celebration.
    findMate& on = a.love->activeSelf() ? a : b;
    // The test does not assume which mate updates first; it sorts them by whose love object is
    // showing.
    findMate& off = &on == &a ? b : a;
    EXPECT_TRUE(on.love->activeSelf());
    EXPECT_TRUE(on.jashn->activeSelf());
    EXPECT_TRUE(on.anim->isPlaying("Sweeming Leg"));
    auto* source = on.gameObject().getComponent<eng::AudioSource>();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->player().playCount(), 1u);
    EXPECT_FALSE(off.love->activeSelf());

    // The two waits bracket the five-second end: still celebrating at 4.9 s, over at 4.9 + 0.15 =
    // 5.05 s.
    tw.stepSeconds(4.9f);
    EXPECT_TRUE(on.love->activeSelf());
    tw.stepSeconds(0.15f);
    EXPECT_FALSE(on.love->activeSelf());
    EXPECT_FALSE(on.jashn->activeSelf());
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->player().playCount(), 1u);  // no repeat without a new find

    gameplay::find = true;
    tw.step();
    // Adding the two bools gives 1 only if exactly one mate celebrates; either may take the second
    // find.
    EXPECT_EQ(on.love->activeSelf() + off.love->activeSelf(), 1);
}
