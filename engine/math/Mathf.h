#pragma once
// Scalar helpers shared by the game rules: clamping, interpolation (also the
// angle-aware kind), remainders, saturating integer sums and 2-D Perlin noise.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace eng::mathf {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDeg2Rad = kPi / 180.f;
inline constexpr float kRad2Deg = 180.f / kPi;

template <class T>
constexpr T clamp(T v, T lo, T hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
constexpr float clamp01(float v) { return clamp(v, 0.f, 1.f); }
constexpr float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
constexpr float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
constexpr float inverseLerp(float a, float b, float v) { return a != b ? clamp01((v - a) / (b - a)) : 0.f; }

// Remainder of a / b with the sign of the dividend kept: rem(-1.25, 1) == -0.25.
inline float rem(float a, float b) { return std::fmod(a, b); }
// Wraps into [0, length).
inline float repeat(float t, float length) { return clamp(t - std::floor(t / length) * length, 0.f, length); }
inline float pingPong(float t, float length) {
    t = repeat(t, length * 2.f);
    return length - std::fabs(t - length);
}
// Shortest signed difference between two angles in degrees, in (-180, 180].
inline float deltaAngle(float current, float target) {
    float d = repeat(target - current, 360.f);
    if (d > 180.f) d -= 360.f;
    return d;
}
// Interpolates between two angles the short way round.
inline float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }
inline float moveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
inline bool approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
}

// a + b held within the int range instead of wrapping (scores and balances pin at the top).
constexpr int addSaturated(int a, int b) {
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int>(clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Classic 2-D gradient noise, scaled into 0..1.
float perlinNoise(float x, float y);

}  // namespace eng::mathf
