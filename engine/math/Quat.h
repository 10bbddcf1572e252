#pragma once
// Rotations.
//
// Euler angles are degrees (x = pitch, y = yaw, z = roll). A rotation built from
// Euler angles turns by roll about z first, then pitch about x, then yaw about y:
// q = yaw * pitch * roll. With x right, y up, z forward, a positive yaw turns the
// forward axis towards +x (to the right) and a positive pitch tilts it downwards.

#include "engine/math/Vec.h"

namespace eng {

struct Quat {
    float x = 0.f, y = 0.f, z = 0.f, w = 1.f;

    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat identity() { return {0, 0, 0, 1}; }
    static Quat euler(float pitch, float yaw, float roll);
    static Quat euler(Vec3 e) { return euler(e.x, e.y, e.z); }
    static Quat angleAxis(float degrees, Vec3 axis);
    // Rotation whose forward axis points along `forward` with `up` as close to up as possible.
    // A zero forward gives the identity.
    static Quat lookRotation(Vec3 forward, Vec3 up = Vec3::up());
    static Quat slerp(Quat a, Quat b, float t);
    static Quat lerp(Quat a, Quat b, float t);
    static Quat rotateTowards(Quat from, Quat to, float maxDegrees);
    static float angle(Quat a, Quat b);  // degrees
    static constexpr float dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

    // Euler angles of this rotation, each in [0, 360).
    Vec3 eulerAngles() const;
    Quat inverse() const { return {-x, -y, -z, w}; }
    Quat normalized() const;

    constexpr Quat operator*(Quat q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
                w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    constexpr Vec3 operator*(Vec3 v) const {
        // v' = v + 2w(q x v) + 2 q x (q x v)
        const Vec3 q{x, y, z};
        const Vec3 t = Vec3::cross(q, v) * 2.f;
        return v + t * w + Vec3::cross(q, t);
    }
    constexpr bool operator==(const Quat&) const = default;

    Vec3 forward() const { return *this * Vec3::forward(); }
    Vec3 right() const { return *this * Vec3::right(); }
    Vec3 up() const { return *this * Vec3::up(); }
};

}  // namespace eng
