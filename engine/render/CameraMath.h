#pragma once
// Perspective camera maths shared by the game logic (projecting targets to the screen,
// picking by rays) and the desktop renderer (its matrices). The view looks along the
// rotation's forward axis (+z at identity) with a vertical field of view; screen
// coordinates are pixels from the bottom-left corner, viewport coordinates run 0..1.

#include "engine/math/Quat.h"
#include "engine/math/Vec.h"

namespace eng {

struct Ray {
    Vec3 origin;
    Vec3 direction;  // unit length
    Vec3 at(float distance) const { return origin + direction * distance; }
};

struct CameraView {
    Vec3 position;
    Quat rotation;
    float fovDeg = 60;  // vertical
    float nearClip = 0.3f, farClip = 1000;
    float screenW = 1280, screenH = 720;
    float aspect() const { return screenH > 0 ? screenW / screenH : 1.f; }
};

// Column-major 4×4 matrix (m[col * 4 + row]) acting on column vectors. Clip space is the
// OpenGL one: x, y, z in -1..1 after the divide, z = -1 at the near plane.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }

    static Mat4 identity() { return {}; }
    static Mat4 translation(Vec3 t);
    static Mat4 rotation(Quat q);
    static Mat4 scale(Vec3 s);
    // Translation × rotation × scale.
    static Mat4 trs(Vec3 t, Quat r, Vec3 s);
    // Maps view space (looking down +z) to clip space.
    static Mat4 perspective(float fovYDeg, float aspect, float nearClip, float farClip);
    // World to view space for a camera at `position` turned by `rotation`.
    static Mat4 view(Vec3 position, Quat rotation);
    static Mat4 lookAt(Vec3 eye, Vec3 target, Vec3 up = Vec3::up());

    Mat4 operator*(const Mat4& o) const;
    // With the perspective divide.
    Vec3 transformPoint(Vec3 p) const;
    // Ignores translation.
    Vec3 transformDirection(Vec3 d) const;
};

// x, y in 0..1 (0, 0 bottom-left), z = depth along the view's forward axis in world
// units, negative behind the camera (x and y are then mirrored, as a projection does).
Vec3 worldToViewportPoint(const CameraView& cam, Vec3 world);
// As worldToViewportPoint, with x and y in pixels.
Vec3 worldToScreenPoint(const CameraView& cam, Vec3 world);
// The inverse: viewport x, y and a depth (z) to a world point.
Vec3 viewportToWorldPoint(const CameraView& cam, Vec3 viewport);
// The ray from the camera through a viewport point; its origin lies on the near plane.
Ray viewportPointToRay(const CameraView& cam, Vec2 viewport);
Ray screenPointToRay(const CameraView& cam, Vec2 pixels);

}  // namespace eng
