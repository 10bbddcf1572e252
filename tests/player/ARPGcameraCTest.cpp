#include "player/ARPGcameraC.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/components/Physics.h"
#include "player/ARPGcameraNew.h"
#include "player/FollowCameraStep.h"
#include "player/Pick.h"
#include "player/SwitchAimModeC.h"
#include "player/eat.h"
#include "survival/eatgameplay.h"
#include "tests/player/PlayerScene.h"
#include "tests/support/TestWorld.h"

namespace prowl::test {
namespace {

using eng::Vec3;

struct CamScene {
    eng::GameObject& player;
    eng::GameObject& camObj;
    ARPGcameraC& cam;
    // The members are initialised in declaration order and cam is built from camObj, so camObj
    // must stay declared before it.
    explicit CamScene(eng::test::TestWorld& tw)
        : player(tw.object("Animal")), camObj(tw.object("Cam")), cam(camObj.addComponent<ARPGcameraC>()) {
        player.setTag("Player");
    }
};

struct WallCase {
    const char* tag;
    float expectZ;
};

class CameraWall : public ::testing::TestWithParam<WallCase> {};

TEST_P(CameraWall, OnlyWallsPullTheCameraIn) {
    eng::test::TestWorld tw;
    CamScene s(tw);
    eng::GameObject& block = tw.object("Block", {0, 1.2f, -2});
    block.setTag(GetParam().tag);
    // Centred at z = -2 and 0.2 thick, the box has its near face at -1.9; at 4 by 4 it fully
    // covers the camera's line at height 1.2.
    block.addComponent<eng::BoxCollider>().size = {4, 4, 0.2f};
    tw.step(2);
    Vec3 p = s.camObj.transform().position();
    EXPECT_NEAR(p.y, 1.2f, 1e-4f);
    EXPECT_NEAR(p.z, GetParam().expectZ, 1e-3f);
}

// The wall's face is 1.9 m behind the look point: the camera sits 0.28 m in front of it.
INSTANTIATE_TEST_SUITE_P(Camera, CameraWall,
                         ::testing::Values(WallCase{"Wall", -(1.9f - 0.28f)}, WallCase{"Untagged", -4.f}));

// A wall counts behind anything else on the line (a companion, a creature); and a look point
// squeezed between two walls leaves the camera in neither.
TEST(ARPGcameraC, TheNearestWallOnTheLinePullsTheCameraInAndItEndsInNoWall) {
    struct Block {
        const char* tag;
        float z;  // centre; blocks are 0.2 thick along z
    };
    // In the first case the untagged block is nearer but ignored, so the camera stops at -(1.9 -
    // 0.28) = -1.62. In the second the wall faces are at -0.2 + 0.1 = -0.1 and 0.15 - 0.1 = 0.05.
    // That gap of 0.15 is too narrow for the usual 0.28 clearance, so only the range between the
    // faces is required.
    struct Case {
        std::vector<Block> blocks;
        float lowZ, highZ;  // where the camera may end
    } cases[] = {
        {{{"Untagged", -1}, {"Wall", -2}}, -(1.9f - 0.28f) - 1e-3f, -(1.9f - 0.28f) + 1e-3f},
        {{{"Wall", -0.2f}, {"Wall", 0.15f}}, -0.1f, 0.05f},
    };
    for (const Case& c : cases) {
        eng::test::TestWorld tw;
        CamScene s(tw);
        for (const Block& b : c.blocks) {
            eng::GameObject& block = tw.object(b.tag, {0, 1.2f, b.z});
            block.setTag(b.tag);
            block.addComponent<eng::BoxCollider>().size = {4, 4, 0.2f};
        }
        tw.step(2);
        const Vec3 p = s.camObj.transform().position();
        EXPECT_GE(p.z, c.lowZ) << c.blocks.back().z;
        EXPECT_LE(p.z, c.highZ) << c.blocks.back().z;
        EXPECT_FALSE(followcam::insideWall(p));
    }
}

// One turn is added or taken off before clamping: 400 becomes 40, while -400 becomes -40 and is
// then raised to -10.
TEST(ARPGcameraC, ClampAngleWrapsOnceThenClamps) {
    struct {
        float in, out;
    } cases[] = {{400, 40}, {-400, -10}, {30, 30}, {80, 70}, {-20, -10}};
    for (const auto& k : cases) EXPECT_FLOAT_EQ(ARPGcameraC::ClampAngle(k.in, -10, 70), k.out) << k.in;
    // The wider range lets the wrapped -40 through, which the -10 limit above would hide.
    EXPECT_FLOAT_EQ(ARPGcameraC::ClampAngle(-400, -90, 90), -40);
}

TEST(ARPGcameraC, StickTurnsTheBodyFiveDegreesAFrameAndZoomStaysInLimits) {
    eng::test::TestWorld tw;
    CamScene s(tw);
    // Lets the camera start up and find the player before any input counts.
    tw.step();
    eng::touch().setAxis("Horizontal", 1);
    tw.step(2);
    // Two frames at 5 degrees each; the body's yaw must match the camera's.
    EXPECT_NEAR(s.cam.x, 10, 1e-4f);
    EXPECT_NEAR(s.player.transform().eulerAngles().y, 10, 1e-3f);
    eng::touch().setAxis("Horizontal", 0);

    eng::touch().setAxis("Mouse ScrollWheel", 1);
    // Far more frames than the zoom needs, so the distance comes to rest on its limit: 1 when
    // scrolling in and 6 when scrolling out.
    tw.step(200);
    EXPECT_FLOAT_EQ(s.cam.distance, 1);
    eng::touch().setAxis("Mouse ScrollWheel", -1);
    tw.step(200);
    EXPECT_FLOAT_EQ(s.cam.distance, 6);
}

TEST(ARPGcameraNew, StickTurnsTheBodyOneAndAHalfDegreesAFrame) {
    eng::test::TestWorld tw;
    eng::GameObject& player = tw.object("Animal");
    player.setTag("Player");
    auto& cam = tw.object("Cam").addComponent<ARPGcameraNew>();
    tw.step();
    eng::touch().setAxis("Horizontal", 1);
    tw.step(4);
    // Four frames at 1.5 degrees each.
    EXPECT_NEAR(cam.x, 6, 1e-4f);
    EXPECT_NEAR(player.transform().eulerAngles().y, 6, 1e-3f);
}

TEST(ARPGcameraC, FocusFollowsThePreyOnlyWhileEatingIsUnfinishedOrPicking) {
    eng::test::TestWorld tw;
    CamScene s(tw);
    eng::GameObject& body = tw.object("Body", {3, 0, 3});
    body.setTag("ragdol");
    // The body is the target when pick is set, or when press is set and end is not. Row three has
    // press and end, so the view returns to the player; the last row adds pick, which wins over
    // the finished meal.
    struct {
        bool press, end, pick;
        bool onBody;
    } cases[] = {{false, false, false, false},
                 {true, false, false, true},
                 {true, true, false, false},
                 {false, false, true, true},
                 {true, true, true, true}};
    for (const auto& k : cases) {
        // These flags are static, so each row sets all three and inherits nothing from the row
        // before.
        eat::press = k.press;
        eatgameplay::end = k.end;
        Pick::PickAnimal = k.pick;
        tw.step();
        EXPECT_EQ(s.cam.target.get(), k.onBody ? &body : &s.player) << k.press << k.end << k.pick;
    }
}

TEST(SwitchAimModeC, KeyPTogglesRayAimingAndTheCamera) {
    eng::test::TestWorld tw;
    eng::GameObject& zoom = tw.object("Zoom");
    PlayerScene s(tw, Anim::Legacy, [&](PlayerScene& p) { p.atk->cameraZoomPoint = &zoom; });
    s.animal->addComponent<SwitchAimModeC>();
    eng::keys().press("p");
    tw.step();
    eng::keys().release("p");
    EXPECT_EQ(s.atk->aimingType, AimType::Raycast);
    EXPECT_FLOAT_EQ(s.orbit->targetHeight, 1.2f);
    EXPECT_TRUE(s.orbit->lockOn);
    // A frame with the key up separates the two presses, so the second one counts as a new press
    // and toggles back.
    tw.step();
    eng::keys().press("p");
    tw.step();
    EXPECT_EQ(s.atk->aimingType, AimType::Normal);
    EXPECT_FLOAT_EQ(s.orbit->targetHeight, 1.6f);
    EXPECT_FALSE(s.orbit->lockOn);
}

TEST(AttackTriggerC, RayAimWithNothingAheadFacesTheCameraDirection) {
    eng::test::TestWorld tw;
    eng::GameObject& point = tw.object("AttackPoint");
    PlayerScene s(tw, Anim::Legacy, [&](PlayerScene& p) {
        p.atk->attackPoint = &point;
        p.atk->aimingType = AimType::Raycast;
    });
    // Takes away the ground so that the aiming ray has nothing to hit.
    s.ground->setActive(false);
    s.cam->transform().setEulerAngles({-30, 45, 0});  // looking up, away from everything
    s.atk->Aiming();
    // Compared by angle because a quaternion and its negative stand for the same rotation.
    EXPECT_LT(eng::Quat::angle(point.transform().rotation(), s.cam->transform().rotation()), 0.01f);
}

}  // namespace
}  // namespace prowl::test
