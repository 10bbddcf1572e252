/*
 * Implements the longer vector and rotation operations, 2-D gradient noise and the seeded
 * generator. Sines, cosines and their inverses come from Elementary.h, so results that feed the
 * run's outcome do not depend on the platform's maths library; square roots, floor and fmod still
 * come from std. Quaternion steps build on each other: rotateTowards measures with angle, then
 * calls slerp, which hands near-equal rotations to lerp. The geometry and noise functions keep no
 * state, while each Random carries its own and global() shares one among its callers.
 */
#include <cmath>

#include "engine/math/Elementary.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quat.h"
#include "engine/math/Random.h"
#include "engine/math/Vec.h"

namespace eng {

using namespace mathf;

Vec3 Vec3::lerp(Vec3 a, Vec3 b, float t) { return lerpUnclamped(a, b, clamp01(t)); }

Vec3 Vec3::moveTowards(Vec3 from, Vec3 to, float maxDelta) {
    Vec3 d = to - from;
    float m = d.magnitude();
    // Returning the target itself makes arrival exact, with no rounding left over. The zero test
    // matters when maxDelta is negative, as the division below would then divide by zero.
    if (m <= maxDelta || m == 0.f) return to;
    return from + d / m * maxDelta;
}

// Dividing by dot(n, n) means n need not be unit length: v = (3, 4, 0) on n = (0, 2, 0) gives 8 /
// 4 = 2, so (0, 4, 0). A near-zero n gives zero, and projectOnPlane then returns v unchanged.
Vec3 Vec3::project(Vec3 v, Vec3 n) {
    float s = dot(n, n);
    return s < 1e-12f ? zero() : n * (dot(v, n) / s);
}

Vec3 Vec3::projectOnPlane(Vec3 v, Vec3 n) { return v - project(v, n); }

float Vec3::angle(Vec3 a, Vec3 b) {
    float d = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
    if (d < 1e-15f) return 0.f;
    // Rounding can push the cosine of parallel vectors just past 1, where acos would return NaN,
    // hence the clamp.
    return mathf::acos(clamp(dot(a, b) / d, -1.f, 1.f)) * kRad2Deg;
}

// Rotates the unit direction of a towards b, then applies a length blended separately. From (2, 0,
// 0) to (0, 4, 0) at t = 0.5 the length is 3 and the turn 45 degrees, giving about (2.12, 2.12,
// 0).
Vec3 Vec3::slerp(Vec3 a, Vec3 b, float t) {
    t = clamp01(t);
    float la = a.magnitude(), lb = b.magnitude();
    if (la < 1e-6f || lb < 1e-6f) return lerpUnclamped(a, b, t);
    Vec3 na = a / la, nb = b / lb;
    float d = clamp(dot(na, nb), -1.f, 1.f);
    float theta = mathf::acos(d);
    float len = la + (lb - la) * t;
    // For nearly parallel directions the perpendicular part below would be mostly rounding error,
    // so a straight blend is used.
    if (theta < 1e-4f) return lerpUnclamped(na, nb, t).normalized() * len;
    Vec3 axisPart;
    if (std::fabs(d + 1.f) < 1e-6f) {
        // Opposite directions: any perpendicular works as the plane of rotation.
        Vec3 perp = std::fabs(na.x) < 0.9f ? cross(na, right()) : cross(na, up());
        axisPart = perp.normalized();
    } else {
        // Taking away the part of nb along na leaves the perpendicular direction in their common
        // plane, so the cosine and sine weights below trace a circle from na to nb.
        axisPart = (nb - na * d).normalized();
    }
    float a1 = theta * t;
    return (na * mathf::cos(a1) + axisPart * mathf::sin(a1)) * len;
}

Quat Quat::euler(float pitch, float yaw, float roll) {
    Quat qx = angleAxis(pitch, Vec3::right());
    Quat qy = angleAxis(yaw, Vec3::up());
    Quat qz = angleAxis(roll, Vec3::forward());
    // The right-hand factor acts first. eulerAngles reads its matrix entries for this same order,
    // so the two must change together.
    return qy * qx * qz;
}

Quat Quat::angleAxis(float degrees, Vec3 axis) {
    Vec3 n = axis.normalized();
    // A unit quaternion holds half the angle: 90 degrees about up gives roughly (0, 0.707, 0,
    // 0.707).
    float h = degrees * kDeg2Rad * 0.5f;
    // A zero angle (of either sign) has sine +0 and cosine 1, as the functions give: most
    // Euler rotations turn about one or two axes only.
    if (h == 0) return {n.x * 0.f, n.y * 0.f, n.z * 0.f, 1.f};
    float s = mathf::sin(h);
    return {n.x * s, n.y * s, n.z * s, mathf::cos(h)};
}

Quat Quat::normalized() const {
    float m = std::sqrt(dot(*this, *this));
    if (m < 1e-12f) return identity();
    return {x / m, y / m, z / m, w / m};
}

static float wrap360(float a) {
    // fmod leaves anything smaller than a turn as it is (the angles of a rotation are).
    if (!(std::fabs(a) < 360.f)) a = std::fmod(a, 360.f);
    if (a < 0.f) a += 360.f;
    // Adding 360 to a tiny negative such as -1e-6 rounds to exactly 360, which this folds to 0 to
    // keep the range half-open.
    if (a >= 360.f) a -= 360.f;
    return a;
}

Vec3 Quat::eulerAngles() const {
    Quat q = normalized();
    // Rotation matrix entries needed for the yaw * pitch * roll order.
    float m12 = 2.f * (q.y * q.z - q.w * q.x);
    float m02 = 2.f * (q.x * q.z + q.w * q.y);
    float m22 = 1.f - 2.f * (q.x * q.x + q.y * q.y);
    float m10 = 2.f * (q.x * q.y + q.w * q.z);
    float m11 = 1.f - 2.f * (q.x * q.x + q.z * q.z);
    float sx = clamp(-m12, -1.f, 1.f);
    float pitch = mathf::asin(sx);
    float yaw, roll;
    // Past about 89.2 degrees of pitch both atan2 arguments shrink towards zero, and yaw and roll
    // turn about nearly the same axis. The other branch keeps only their combination: pitch 90,
    // yaw 30, roll 10 comes back as about yaw 20, roll 0.
    if (std::fabs(sx) < 0.9999f) {
        yaw = mathf::atan2(m02, m22);
        roll = mathf::atan2(m10, m11);
    } else {
        // Looking straight up or down: fold roll into yaw.
        float m00 = 1.f - 2.f * (q.y * q.y + q.z * q.z);
        float m20 = 2.f * (q.x * q.z - q.w * q.y);
        yaw = mathf::atan2(-m20, m00);
        roll = 0.f;
    }
    // asin yields pitch within -90 to 90, so a pitch of -30 is reported as 330.
    return {wrap360(pitch * kRad2Deg), wrap360(yaw * kRad2Deg), wrap360(roll * kRad2Deg)};
}

Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.normalized();
    if (f.sqrMagnitude() < 1e-10f) return identity();
    Vec3 r = Vec3::cross(up, f);
    if (r.sqrMagnitude() < 1e-10f) {
        // Forward parallel to up: pick any right axis.
        r = Vec3::cross(std::fabs(f.x) < 0.9f ? Vec3::right() : Vec3::forward(), f);
        r = Vec3::cross(f, r);
    }
    r = r.normalized();
    // Recomputing up from f and r makes the three axes perpendicular even when the given up leans
    // towards forward.
    Vec3 u = Vec3::cross(f, r);
    // Columns of the rotation matrix are r, u, f.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float tr = m00 + m11 + m22;
    Quat q;
    // Each branch makes s four times the component it extracts, chosen so that s stays well away
    // from zero. Facing backwards gives a trace of -1, which would make s zero here; the m11
    // branch gets s = 4 and q = (0, 1, 0, 0).
    if (tr > 0.f) {
        float s = std::sqrt(tr + 1.f) * 2.f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.f + m00 - m11 - m22) * 2.f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.f + m11 - m00 - m22) * 2.f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.f + m22 - m00 - m11) * 2.f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

Quat Quat::lerp(Quat a, Quat b, float t) {
    t = clamp01(t);
    // q and -q are the same rotation, so flipping b when the dot is negative blends along the
    // shorter way.
    if (dot(a, b) < 0.f) b = {-b.x, -b.y, -b.z, -b.w};
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .normalized();
}

Quat Quat::slerp(Quat a, Quat b, float t) {
    t = clamp01(t);
    float d = dot(a, b);
    if (d < 0.f) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Near-equal inputs make sin(theta) small, and the weights below divide by it. This cutoff
    // covers rotations within about 3.6 degrees of each other.
    if (d > 0.9995f) return lerp(a, b, t);
    float theta = mathf::acos(clamp(d, -1.f, 1.f));
    float s = mathf::sin(theta);
    float wa = mathf::sin((1.f - t) * theta) / s, wb = mathf::sin(t * theta) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

float Quat::angle(Quat a, Quat b) {
    float d = std::fabs(dot(a.normalized(), b.normalized()));
    // The dot of unit quaternions is the cosine of half the angle, hence the doubling. Its
    // absolute value treats q and -q alike, so the result stays within 0 to 180.
    return 2.f * mathf::acos(std::min(d, 1.f)) * kRad2Deg;
}

Quat Quat::rotateTowards(Quat from, Quat to, float maxDegrees) {
    float a = angle(from, to);
    if (a <= maxDegrees || a == 0.f) return to;
    // With 90 degrees to go and a limit of 30, t is 1/3. A negative limit is clamped to t = 0 by
    // slerp, so the rotation holds still.
    return slerp(from, to, maxDegrees / a);
}

namespace mathf {

// Permutation table of the reference noise; wrapped to 512 entries.
static const unsigned char kPerm[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// Runs from 0 to 1 with zero slope and curvature at both ends, so neighbouring noise cells join
// smoothly.
static float fade(float t) { return t * t * t * (t * (t * 6.f - 15.f) + 10.f); }
static float grad(int h, float x, float y) {
    switch (h & 7) {
        case 0: return x + y;
        case 1: return -x + y;
        case 2: return x - y;
        case 3: return -x - y;
        case 4: return x;
        case 5: return -x;
        case 6: return y;
        default: return -y;
    }
}

float perlinNoise(float x, float y) {
    auto p = [](int i) { return kPerm[i & 255]; };
    float fx = std::floor(x), fy = std::floor(y);
    // floor rather than truncation keeps the fraction in [0, 1) for negatives: -0.25 becomes cell
    // 255 with fraction 0.75. The mask makes the pattern repeat every 256 units.
    int xi = static_cast<int>(fx) & 255, yi = static_cast<int>(fy) & 255;
    float xf = x - fx, yf = y - fy;
    float u = fade(xf), v = fade(yf);
    // Hashes the four cell corners; neighbouring cells compute the same hash for a shared corner.
    // At whole coordinates the blend is 0, so the result is 0.5.
    int aa = p(p(xi) + yi), ab = p(p(xi) + yi + 1), ba = p(p(xi + 1) + yi), bb = p(p(xi + 1) + yi + 1);
    float x1 = lerpUnclamped(grad(aa, xf, yf), grad(ba, xf - 1.f, yf), u);
    float x2 = lerpUnclamped(grad(ab, xf, yf - 1.f), grad(bb, xf - 1.f, yf - 1.f), u);
    float n = lerpUnclamped(x1, x2, v);  // roughly in [-1, 1]
    return clamp01((n + 1.f) * 0.5f);
}

}  // namespace mathf

// splitmix64: small, fast, and stable across platforms.
void Random::setSeed(uint64_t seed) {
    seed_ = seed;
    state_ = seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
}

uint32_t Random::nextU32() {
    // The state only steps by a constant; the mixing below works on a copy, so saving state_ is
    // enough to resume the sequence.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

int Random::range(int low, int high) {
    // An empty range consumes no draw, so later draws are unaffected.
    if (high <= low) return low;
    // Widened to 64 bits because the span between two ints can exceed the int range. For range(3,
    // 7) the span is 4, and a draw of 10 gives 3 + 2 = 5.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(high) - low);
    return static_cast<int>(low + static_cast<int64_t>(nextU32() % span));
}

// Dividing by 2^32 - 1 lets the largest draw reach exactly 1.
float Random::value() { return static_cast<float>(nextU32() / 4294967295.0); }

// Uses one draw even when low equals high, unlike the integer overload.
float Random::range(float low, float high) { return low + (high - low) * value(); }

Random& Random::global() {
    // Built on the first call with seed 1. Callers share one sequence, so adding or reordering
    // draws changes what later callers get.
    static Random r(1);
    return r;
}

}  // namespace eng
