#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/render/CameraMath.h"

namespace eng {
namespace {

void expectVec(Vec3 got, Vec3 want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

CameraView turnedCamera() {
    CameraView c;
    c.position = {1, 2, 3};
    c.rotation = Quat::euler(0, 90, 0);  // looks along +x
    return c;
}

TEST(CameraMath, PointsInFrontAndBehind) {
    CameraView cam = turnedCamera();
    expectVec(worldToScreenPoint(cam, {11, 2, 3}), {640, 360, 10});
    EXPECT_NEAR(worldToScreenPoint(cam, {-4, 2, 3}).z, -5, 1e-4f);

    // Vertical fov: a point 30° up at distance 10 sits on the top edge; +z is to the left
    // of a camera facing +x, so it appears left of centre.
    float up = 10 * std::tan(30 * mathf::kDeg2Rad);
    Vec3 top = worldToScreenPoint(cam, {11, 2 + up, 3});
    EXPECT_NEAR(top.y, 720, 1e-2f);
    EXPECT_NEAR(top.x, 640, 1e-2f);
    EXPECT_LT(worldToScreenPoint(cam, {11, 2, 4}).x, 640);
    EXPECT_NEAR(worldToViewportPoint(cam, {11, 2 + up, 3}).y, 1, 1e-5f);

    // Pitching down moves a point ahead on the horizon up the screen.
    CameraView down;
    down.rotation = Quat::euler(20, 0, 0);
    EXPECT_GT(worldToScreenPoint(down, {0, 0, 10}).y, 360);
}

TEST(CameraMath, RaysThroughViewportPoints) {
    CameraView cam = turnedCamera();
    Ray r = viewportPointToRay(cam, {0.5f, 0.5f});
    expectVec(r.direction, cam.rotation * Vec3::forward());
    expectVec(r.origin, cam.position + r.direction * cam.nearClip);

    // Any ray projects back onto the point it was cast through, at any distance.
    Vec2 px{100, 650};
    Ray s = screenPointToRay(cam, px);
    EXPECT_NEAR(s.direction.magnitude(), 1, 1e-5f);
    Vec3 back = worldToScreenPoint(cam, s.at(37));
    EXPECT_NEAR(back.x, px.x, 1e-2f);
    EXPECT_NEAR(back.y, px.y, 1e-2f);
    expectVec(viewportToWorldPoint(cam, worldToViewportPoint(cam, {5, 0, 9})), {5, 0, 9}, 1e-3f);
}

TEST(CameraMath, MatricesAgreeWithTheProjectionHelpers) {
    CameraView cam = turnedCamera();
    Mat4 vp =
        Mat4::perspective(cam.fovDeg, cam.aspect(), cam.nearClip, cam.farClip) * Mat4::view(cam.position, cam.rotation);
    const Vec3 points[] = {{11, 2, 3}, {20, -1, 6}, {8, 5, 0}};
    for (Vec3 p : points) {
        Vec3 ndc = vp.transformPoint(p);
        Vec3 v = worldToViewportPoint(cam, p);
        EXPECT_NEAR(ndc.x, v.x * 2 - 1, 1e-4f);
        EXPECT_NEAR(ndc.y, v.y * 2 - 1, 1e-4f);
    }
    Vec3 fwd = cam.rotation * Vec3::forward();
    EXPECT_NEAR(vp.transformPoint(cam.position + fwd * cam.nearClip).z, -1, 1e-4f);
    EXPECT_NEAR(vp.transformPoint(cam.position + fwd * cam.farClip).z, 1, 1e-3f);

    // lookAt matches view with the look rotation; trs places a local point.
    Mat4 la = Mat4::lookAt({0, 0, 0}, {5, 0, 0});
    expectVec(la.transformPoint({5, 0, 0}), {0, 0, 5});
    Mat4 m = Mat4::trs({1, 0, 0}, Quat::euler(0, 90, 0), {2, 2, 2});
    expectVec(m.transformPoint({0, 0, 1}), {3, 0, 0});
    expectVec(m.transformDirection({0, 0, 1}), {2, 0, 0});
}

}  // namespace
}  // namespace eng
