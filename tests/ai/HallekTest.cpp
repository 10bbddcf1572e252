/*
 * Tests an animal that wanders by itself: it picks a heading, a speed and a time, turns gradually
 * towards targetRotation, walks along the way it faces and passes speed and time on to its
 * animator. The tests write these fields directly between frames, so that a turn or a walk has a
 * known result in spite of the random choices. A fence then checks that a blocked animal picks a
 * mirrored heading and gets away. A last short test covers a component that answers a message with
 * a log entry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/Hallek.h"
#include "ai/move.h"
#include "tests/ai/AiTestScene.h"

namespace prowl::test {
namespace {

// Hallek must wake with its controller and animator already in place, so the object is switched
// off before the components are added and on again at the end.
struct Herd {
    AiScene s;
    eng::GameObject* me;
    Hallek* h;
    Herd() {
        me = &s.tw.object("Goat", {});
        me->setActive(false);  // wake it once the state machine has its parameters
        me->addComponent<eng::CharacterController>();
        auto def = std::make_shared<eng::StateMachineDef>();
        def->params = {{"Timing", eng::ParamDef::Float, 0}, {"Speed", eng::ParamDef::Float, 0}};
        me->addComponent<eng::Animator>().controller = def;
        h = &me->addComponent<Hallek>();
        me->setActive(true);
    }
};

// The first choice starts from heading 0 and may go 60 degrees either way, but it is held at 0
// from below, which leaves 0 to 60.
TEST(HallekTest, WakesOnWholeDegreeHeadingAndFirstChoiceFromZero) {
    Herd g;
    float y = g.me->transform().eulerAngles().y;
    EXPECT_NEAR(y, std::round(y), 1e-2f);
    EXPECT_TRUE(g.h->anim);
    EXPECT_GE(g.h->heading, 0.f);
    EXPECT_LE(g.h->heading, 60.f);
    EXPECT_EQ(g.h->targetRotation, (eng::Vec3{0, g.h->heading, 0}));
}

TEST(HallekTest, NewHeadingIsClampedNotWrapped) {
    Herd g;
    float lo = 1e9f, hi = -1e9f;
    for (int k = 0; k < 300; ++k) {
        // The heading is put back to 350 before each draw. From there 60 either way gives 290 to
        // 410, cut off at 360. Wrapping would turn 380 into 20 and break the lower limit of 290.
        g.h->heading = 350;
        g.h->NewHeadingRoutine();
        lo = std::min(lo, g.h->heading);
        hi = std::max(hi, g.h->heading);
        EXPECT_EQ(g.h->speed, std::floor(g.h->speed));
        EXPECT_GE(g.h->speed, -1.f);
        EXPECT_LE(g.h->speed, 6.f);
        EXPECT_GE(g.h->time, 3.f);
        EXPECT_LE(g.h->time, 8.f);
    }
    EXPECT_GE(lo, 290.f);
    EXPECT_LE(hi, 360.f);
    EXPECT_LT(lo, 300.f);
    EXPECT_GT(hi, 350.f);
}

TEST(HallekTest, TurnsFivePercentPerFrameAtRateThreeAndWalksBackwardsOnNegativeSpeed) {
    Herd g;
    // Lets the first frame pass before the fields are overwritten.
    g.s.tw.step(1);
    g.me->transform().setEulerAngles({0, 20, 0});
    g.h->targetRotation = {0, 100, 0};
    g.h->time = 3;
    g.h->speed = 0;
    g.s.tw.step(1);
    // The gap from 20 to 100 is 80 degrees, and 5 percent of it is 4, which gives 24. The rate of
    // 3 over a frame of 1/60 s makes that 5 percent, so another frame time would change the
    // result.
    EXPECT_NEAR(g.me->transform().eulerAngles().y, 24.f, 0.05f);

    g.me->transform().setEulerAngles({0, 0, 0});
    g.h->targetRotation = {0, 0, 0};
    g.h->speed = -1;
    float z0 = g.me->transform().position().z;
    g.s.tw.stepSeconds(1.f);
    EXPECT_LT(g.me->transform().position().z, z0 - 0.5f);
    EXPECT_EQ(g.h->anim->getFloat("Speed"), -1.f);
    EXPECT_EQ(g.h->anim->getFloat("Timing"), 3.f);
}

TEST(HallekTest, TurnsAwayFromWhatBlocksItAndWalksOff) {
    // A fence across +z at z = 5; the animal starts at the origin.
    struct Case {
        float facing, speed;  // start heading (degrees) and speed
        float turnedTo;       // heading once blocked: the way it walked, mirrored off the fence
    };
    for (Case c : {Case{0, 2, 180}, Case{30, 2, 150}, Case{330, 3, 210}, Case{180, -2, 0}}) {
        SCOPED_TRACE(testing::Message() << c.facing << " at " << c.speed);
        Herd g;
        // The box is 1 thick and centred at 5.5, so its near face is at z = 5. Mirroring off it
        // turns a heading h into 180 - h: 30 becomes 150, and 330 becomes -150, which is 210. The
        // animal facing 180 walks backwards into the fence and leaves backwards too, now facing 0.
        auto& fence = g.s.tw.object("Fence", {0, 0, 5.5f});
        fence.addComponent<eng::BoxCollider>().size = {40, 4, 1};
        g.s.tw.step(1);
        g.me->transform().setEulerAngles({0, c.facing, 0});
        g.h->heading = c.facing;
        g.h->targetRotation = {0, c.facing, 0};
        g.h->speed = c.speed;
        g.h->time = 4;
        float nearest = 1e9f;
        bool turned = false;
        for (int f = 0; f < 480; ++f) {
            g.s.tw.step(1);
            nearest = std::min(nearest, 5.f - g.me->transform().position().z);
            // Only the first change of heading is compared, since later ones may be ordinary
            // random choices.
            if (!turned && g.h->heading != c.facing) {
                turned = true;
                // std::remainder brings the difference into -180 to 180, so 359.8 and 0 count as
                // 0.2 apart.
                EXPECT_NEAR(std::remainder(g.h->heading - c.turnedTo, 360.f), 0.f, 0.5f);
                EXPECT_EQ(g.h->targetRotation, (eng::Vec3{0, g.h->heading, 0}));
            }
        }
        EXPECT_TRUE(turned);
        EXPECT_LT(nearest, 0.6f) << "it reached the fence";
        EXPECT_LT(g.me->transform().position().z, 0.f) << "and walked off";
        EXPECT_FALSE(g.me->getComponent<eng::CharacterController>()->collisionFlags() & eng::kCollidedSides);
    }
}

TEST(MoveTest, CallOnlyLogs) {
    AiScene s;
    auto& m = s.tw.object("Wiring").addComponent<move>();
    m.gameObject().sendMessage("call");
    EXPECT_EQ(s.tw.log().count(move::kMarker), 1);
}

}  // namespace
}  // namespace prowl::test
