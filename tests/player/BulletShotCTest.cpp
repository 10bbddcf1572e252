// Flying payloads: straight flight in the payload's own frame, removal after their
// lifetime, and walls ending them with the hit effect.
#include "player/BulletShotC.h"

#include <gtest/gtest.h>

#include "engine/components/Physics.h"
#include "engine/core/World.h"
#include "level/BulletStatusC.h"
#include "tests/support/TestWorld.h"

using namespace prowl;

namespace {

// Shared set-up for both tests. Each scene owns its world, so payloads and effects from one case
// can't leak into the next.
struct ShotScene {
    eng::test::TestWorld tw;
    eng::GameObject* effect = nullptr;

    ShotScene() {
        // Inert and tagged, the template is left out of the tag search, so effects() counts
        // spawned copies alone. The timeout test relies on this when it expects 0.
        effect = &tw.world().createInert("Spark");
        effect->setTag("fx");
    }

    // A payload facing +x (yaw 90), so forward flight must go along x.
    eng::GameObject& shot(bool withEffect) {
        eng::GameObject& o = tw.object("Fireball", {0, 1, 0});
        o.transform().setEulerAngles({0, 90, 0});
        auto& col = o.addComponent<eng::SphereCollider>();
        col.isTrigger = true;
        col.radius = 0.2f;
        o.addComponent<eng::Rigidbody>();  // gravity on: only kinematic keeps it level
        o.addComponent<BulletStatusC>().hitEffect = withEffect ? effect : nullptr;
        o.addComponent<BulletShotC>();
        return o;
    }

    int effects() {
        std::vector<eng::GameObject*> out;
        eng::findAllWithTag("fx", out);
        return int(out.size());
    }
};

}  // namespace

TEST(BulletShotC, FliesTwentyMetresStraightAndIsRemovedAfterItsSecond) {
    ShotScene s;
    eng::GameObject& o = s.shot(true);
    // The Ref turns false once the object is removed; the plain reference o must not be used after
    // that.
    eng::Ref<eng::GameObject> ref = &o;
    eng::Vec3 last{};
    double removedAt = 0;
    // The 2 s limit ends the loop even if the payload is never removed, and the assertion below
    // then fails instead of the test hanging.
    while (ref && s.tw.world().time().time < 2) {
        // Read before the step, because the position is gone once the payload is. At 20 m/s one
        // frame is 0.33 m, which the 0.5 tolerance on x covers.
        last = ref->transform().position();
        s.tw.step();
        if (!ref) removedAt = s.tw.world().time().time;
    }
    ASSERT_FALSE(ref);
    EXPECT_NEAR(removedAt, 1.0, 2.0 / 60);
    EXPECT_NEAR(last.x, 20, 0.5);
    EXPECT_NEAR(last.y, 1, 1e-3);
    EXPECT_NEAR(last.z, 0, 1e-3);
    EXPECT_EQ(s.effects(), 0) << "running out of time shows no hit effect";
}

TEST(BulletShotC, OnlyWallsStopItAndTheHitEffectShowsWhenSet) {
    struct Case {
        const char* obstacleTag;
        bool withEffect;
        bool stopped;
        int effects;
    };
    for (const Case& c :
         {Case{"Wall", true, true, 1}, Case{"Wall", false, true, 0}, Case{"Untagged", true, false, 0}}) {
        SCOPED_TRACE(std::string(c.obstacleTag) + (c.withEffect ? " with effect" : " no effect"));
        ShotScene s;
        eng::GameObject& wall = s.tw.object("Obstacle", {5, 1, 0});
        wall.setTag(c.obstacleTag);
        // One metre thick around x = 5, so the near face is at 4.5, the x expected for the effect
        // below.
        wall.addComponent<eng::BoxCollider>().size = {1, 4, 4};
        eng::Ref<eng::GameObject> ref = &s.shot(c.withEffect);

        s.tw.stepSeconds(0.5f);  // 10 m of flight: well past the obstacle
        EXPECT_EQ(!ref, c.stopped);
        EXPECT_EQ(s.effects(), c.effects);
        if (c.effects) {
            eng::GameObject* fx = eng::findWithTag("fx");
            EXPECT_NEAR(fx->transform().position().x, 4.5f, 0.6f) << "spawned where the shot touched the wall";
            // The effect takes over the payload's yaw of 90 as well as its place.
            EXPECT_NEAR(fx->transform().eulerAngles().y, 90, 1e-3);
        }
    }
}
