/*
 * Builds camera matrices and converts points between world, viewport and pixel space. The matrix
 * half composes column-vector transforms, so in a product the right-hand factor acts first. The
 * point half uses no matrices: it rotates into camera space and scales by the view's half extents
 * at distance 1, and the reverse functions undo those steps in the opposite order. The pixel
 * versions only rescale around the viewport ones, so both share one projection.
 */
#include "engine/render/CameraMath.h"

#include <cmath>

#include "engine/math/Elementary.h"
#include "engine/math/Mathf.h"

namespace eng {

Mat4 Mat4::translation(Vec3 t) {
    Mat4 r;
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}

// The columns are the images of the three unit axes under q, which is what a matrix times a column
// vector needs.
Mat4 Mat4::rotation(Quat q) {
    Mat4 r;
    const Vec3 cols[3] = {q * Vec3::right(), q * Vec3::up(), q * Vec3::forward()};
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row) r.at(row, c) = cols[c][row];
    return r;
}

Mat4 Mat4::scale(Vec3 s) {
    Mat4 r;
    r.at(0, 0) = s.x;
    r.at(1, 1) = s.y;
    r.at(2, 2) = s.z;
    return r;
}

// Scale acts first and translation last: with scale 2, no rotation and translation 5 along x, x =
// 1 lands at 7.
Mat4 Mat4::trs(Vec3 t, Quat q, Vec3 s) { return translation(t) * rotation(q) * scale(s); }

Mat4 Mat4::perspective(float fovYDeg, float aspect, float n, float f) {
    Mat4 r;
    float cot = 1.f / eng::mathf::tan(fovYDeg * mathf::kDeg2Rad * 0.5f);
    r.at(0, 0) = cot / (aspect > 0 ? aspect : 1.f);
    r.at(1, 1) = cot;
    // With w = z from row 3, depth n maps to -n / n = -1 and depth f to f / f = 1. n and f must
    // differ.
    r.at(2, 2) = (f + n) / (f - n);
    r.at(2, 3) = -2.f * f * n / (f - n);
    r.at(3, 2) = 1;
    r.at(3, 3) = 0;
    return r;
}

Mat4 Mat4::view(Vec3 position, Quat rot) {
    // Inverse of translation × rotation: the rotation's transpose, then undo the position.
    Quat inv = rot.normalized().inverse();
    return rotation(inv) * translation(-position);
}

Mat4 Mat4::lookAt(Vec3 eye, Vec3 target, Vec3 up) { return view(eye, Quat::lookRotation(target - eye, up)); }

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
            r.at(row, c) = s;
        }
    return r;
}

Vec3 Mat4::transformPoint(Vec3 p) const {
    float v[4];
    for (int row = 0; row < 4; ++row) v[row] = at(row, 0) * p.x + at(row, 1) * p.y + at(row, 2) * p.z + at(row, 3);
    // A w near zero would blow up the divide, so such points come back undivided.
    float w = std::fabs(v[3]) > 1e-12f ? v[3] : 1.f;
    return {v[0] / w, v[1] / w, v[2] / w};
}

Vec3 Mat4::transformDirection(Vec3 d) const {
    return {at(0, 0) * d.x + at(0, 1) * d.y + at(0, 2) * d.z, at(1, 0) * d.x + at(1, 1) * d.y + at(1, 2) * d.z,
            at(2, 0) * d.x + at(2, 1) * d.y + at(2, 2) * d.z};
}

namespace {
// Half extents of the view at distance 1.
Vec2 halfExtents(const CameraView& cam) {
    float h = eng::mathf::tan(cam.fovDeg * mathf::kDeg2Rad * 0.5f);
    return {h * cam.aspect(), h};
}
}  // namespace

Vec3 worldToViewportPoint(const CameraView& cam, Vec3 world) {
    Vec3 local = cam.rotation.normalized().inverse() * (world - cam.position);
    Vec2 he = halfExtents(cam);
    float z = local.z;
    // A point in the camera's own plane has no projection; keep the numbers finite.
    float d = std::fabs(z) > 1e-6f ? z : (z < 0 ? -1e-6f : 1e-6f);
    // The returned z is the true depth, not the adjusted divisor. With half extents of 1, local
    // (1, 0, 2) gives x = 0.5 + 0.5 * 1 / 2 = 0.75.
    return {0.5f + 0.5f * local.x / (d * he.x), 0.5f + 0.5f * local.y / (d * he.y), z};
}

Vec3 worldToScreenPoint(const CameraView& cam, Vec3 world) {
    Vec3 v = worldToViewportPoint(cam, world);
    return {v.x * cam.screenW, v.y * cam.screenH, v.z};
}

Vec3 viewportToWorldPoint(const CameraView& cam, Vec3 vp) {
    Vec2 he = halfExtents(cam);
    Vec3 local{(vp.x * 2 - 1) * he.x * vp.z, (vp.y * 2 - 1) * he.y * vp.z, vp.z};
    return cam.position + cam.rotation.normalized() * local;
}

Ray viewportPointToRay(const CameraView& cam, Vec2 vp) {
    Vec2 he = halfExtents(cam);
    Quat rot = cam.rotation.normalized();
    // Because z is 1 here, scaling by nearClip puts the origin exactly on the near plane. The
    // direction is normalized separately, so distance along an off-centre ray is not depth.
    Vec3 local{(vp.x * 2 - 1) * he.x, (vp.y * 2 - 1) * he.y, 1};  // at depth 1
    return {cam.position + rot * (local * cam.nearClip), (rot * local).normalized()};
}

Ray screenPointToRay(const CameraView& cam, Vec2 px) {
    // A screen without width or height falls back to the viewport centre on that axis instead of
    // dividing by zero.
    Vec2 vp{cam.screenW > 0 ? px.x / cam.screenW : 0.5f, cam.screenH > 0 ? px.y / cam.screenH : 0.5f};
    return viewportPointToRay(cam, vp);
}

}  // namespace eng
