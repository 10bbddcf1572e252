// Damage areas: one hit per entry of the player, none for others.
#include "player/DamageAreaC.h"

#include <gtest/gtest.h>

#include "engine/components/Physics.h"
#include "level/StatusC.h"
#include "tests/support/TestWorld.h"

using namespace prowl;

namespace {

// A 4 m trigger cube with the damage script. Walkers start 20 m away, so nobody is inside until a
// test moves them in.
struct AreaScene {
    eng::test::TestWorld tw;

    AreaScene() {
        eng::GameObject& area = tw.object("Thorns");
        auto& box = area.addComponent<eng::BoxCollider>();
        box.isTrigger = true;
        box.size = {4, 4, 4};
        area.addComponent<DamageAreaC>();
    }

    StatusC& walker(const char* tag) {
        eng::GameObject& o = tw.object("Walker", {20, 0, 0});
        o.setTag(tag);
        o.addComponent<eng::CharacterController>();
        auto& st = o.addComponent<StatusC>();
        // Full health of 200 and a defence of 10 make each hit easy to count: 50 - 10 = 40.
        st.maxHealth = st.health = 200;
        st.def = 10;
        return st;
    }

    // Jumps straight to the point; the steps afterwards let physics notice the entry or exit.
    void moveTo(StatusC& st, eng::Vec3 p, int frames) {
        st.transform().setPosition(p);
        tw.step(frames);
    }
};

}  // namespace

TEST(DamageAreaC, HurtsThePlayerOncePerEntry) {
    AreaScene s;
    StatusC& st = s.walker("Player");
    s.tw.step(2);

    s.moveTo(st, {0, -1, 0}, 30);  // half a second inside
    EXPECT_EQ(st.health, 160) << "50 less 10 defence, once";
    // Leaving first is what makes the next move a new entry: 200 - 40 = 160, then 160 - 40 = 120.
    s.moveTo(st, {20, 0, 0}, 5);
    s.moveTo(st, {0, -1, 0}, 5);
    EXPECT_EQ(st.health, 120);
}

TEST(DamageAreaC, OtherCreaturesAreIgnored) {
    AreaScene s;
    // Only the tag differs from the player's walker, so the tag alone decides whether damage is
    // dealt.
    StatusC& st = s.walker("Enemy");
    s.tw.step(2);
    s.moveTo(st, {0, -1, 0}, 10);
    EXPECT_EQ(st.health, 200);
}
