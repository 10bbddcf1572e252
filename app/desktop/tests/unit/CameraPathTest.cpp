// The orbit frame-time figures are taken on: the same view for the same frame, around the
// player, looking at it.

#include <gtest/gtest.h>

#include "app/desktop/CameraPath.h"

namespace {

TEST(CameraPath, OrbitCirclesThePlayerLookingAtItsHead) {
    const eng::Vec3 player{10, 2, -75};
    const eng::Vec3 target = player + eng::Vec3{0, desk::kOrbitLookHeight, 0};
    const struct {
        int64_t frame;
        eng::Vec3 side;  // where the camera is, seen from the player
    } cases[] = {
        {0, {0, 0, -1}},
        {desk::kOrbitFrames / 4, {1, 0, 0}},
        {desk::kOrbitFrames / 2, {0, 0, 1}},
        {desk::kOrbitFrames, {0, 0, -1}},
        {desk::kOrbitFrames * 7 + desk::kOrbitFrames * 3 / 4, {-1, 0, 0}},
    };
    for (const auto& c : cases) {
        const desk::ViewPose v = desk::orbitPose(player, c.frame);
        const eng::Vec3 off = v.eye - target;
        EXPECT_NEAR(off.magnitude(), desk::kOrbitDistance, 1e-3f) << c.frame;
        EXPECT_GT(off.y, 1.f) << c.frame;
        eng::Vec3 flat{off.x, 0, off.z};
        EXPECT_GT(eng::Vec3::dot(flat.normalized(), c.side), 0.999f) << c.frame;
        EXPECT_GT(eng::Vec3::dot(v.rotation.forward(), (target - v.eye).normalized()), 0.9999f) << c.frame;
        const desk::ViewPose again = desk::orbitPose(player, c.frame);
        EXPECT_EQ(again.eye, v.eye);
        EXPECT_EQ(again.rotation, v.rotation);
    }
}

}  // namespace
