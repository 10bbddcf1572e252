/*
 * Defines small value types for 2-D and 3-D vectors and RGBA colours, with componentwise
 * arithmetic kept inline. Operators return new values, apart from the compound assignments and the
 * writable index, which change the object in place. Lengths build on one another: magnitude is the
 * root of sqrMagnitude, and normalized and distance use magnitude. Operations that need
 * trigonometry or several special cases are only declared here and defined in Math.cpp.
 */
#pragma once
// Vectors and colours used by every layer of the game.
//
// Axes: x right, y up, z forward (a left-handed frame, as seen by a player looking
// down +z). Angles handed to the rest of the engine are in degrees.

#include <cmath>
#include <cstdint>

namespace eng {

struct Vec2 {
    float x = 0.f, y = 0.f;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    // Compares components exactly, with no tolerance, so values reached by different arithmetic
    // may differ; a NaN component makes a vector unequal even to itself.
    constexpr bool operator==(const Vec2&) const = default;
    float magnitude() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0.f, y = 0.f, z = 0.f;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 down() { return {0, -1, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
    static constexpr Vec3 back() { return {0, 0, -1}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }
    static constexpr Vec3 left() { return {-1, 0, 0}; }

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    // Does not test s, so callers must rule out zero first, as normalized() does.
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vec3& operator-=(Vec3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;
    // Any index other than 0 or 1 reads z; there is no range check.
    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    // Returns a reference to the component, so v[1] = 5 writes y.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

    // Avoids the square root, which suits comparing lengths or testing for near zero; thresholds
    // must then be squared too.
    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vec3 normalized() const {
        float m = magnitude();
        // Vectors of length 1e-5 or less become zero instead of being divided by a tiny number, so
        // callers that need a direction must check for a zero result. (0, 3, 4) becomes (0, 0.6,
        // 0.8).
        return m > 1e-5f ? *this / m : zero();
    }

    static constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Order matters, as swapping the arguments negates the result. With these axes cross(right,
    // up) is forward and cross(up, forward) is right, which Quat::lookRotation relies on.
    static constexpr Vec3 cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float distance(Vec3 a, Vec3 b) { return (a - b).magnitude(); }
    // t outside 0 to 1 extrapolates: from zero to (2, 0, 0) at 1.5 gives (3, 0, 0). lerp clamps t
    // first.
    static constexpr Vec3 lerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
    static Vec3 lerp(Vec3 a, Vec3 b, float t);
    static Vec3 moveTowards(Vec3 from, Vec3 to, float maxDelta);
    static Vec3 project(Vec3 v, Vec3 onNormal);
    static Vec3 projectOnPlane(Vec3 v, Vec3 planeNormal);
    // Interpolates direction by angle and length linearly, as for any two vectors
    // (the wandering animals blend Euler-angle triples with it).
    static Vec3 slerp(Vec3 a, Vec3 b, float t);
    static float angle(Vec3 a, Vec3 b);  // degrees, 0..180
};

constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

// Alpha defaults to 1, so a default colour is opaque black. Arithmetic treats alpha like the other
// channels and clamps nothing: white() + white() has 2 in all four, and white() * 0.5 is half
// transparent.
struct Color {
    float r = 0.f, g = 0.f, b = 0.f, a = 1.f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}

    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator/(float s) const { return {r / s, g / s, b / s, a / s}; }
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color lerpUnclamped(Color x, Color y, float t) { return x + (y - x) * t; }

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    // Unlike a default-constructed Color, this has zero alpha, so the two compare unequal.
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

}  // namespace eng
