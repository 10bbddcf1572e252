#include "engine/math/Elementary.h"

#include <cmath>
#include <cstdint>
#include <limits>

// Only operations that IEEE 754 defines exactly are used here: + - * /, sqrt, and the exact
// helpers nearbyint, ldexp, frexp, copysign, fabs. The series are Taylor series, evaluated by
// Horner's rule on small reduced arguments, where they converge far below double rounding.

namespace eng::mathf {

namespace {

constexpr double kPiD = 3.14159265358979311600e+00;
constexpr double kHalfPiD = 1.57079632679489655800e+00;
constexpr double kQuarterPiD = 7.85398163397448278999e-01;
constexpr double kSixthPiD = 5.23598775598298815659e-01;
constexpr double kSqrt3 = 1.73205080756887719318e+00;
constexpr double kTanTwelfthPi = 2.67949192431122696e-01;  // 2 - sqrt(3)
constexpr double kInvHalfPi = 6.36619772367581382433e-01;
// pi/2 in three parts: the first has 33 significant bits, so n * kHalfPi1 is exact for the
// quadrant counts of any float angle below 2^20 turns.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.02226624879595063154e-21;
// ln 2 in two parts; the first has trailing zero bits, so k * kLn2Hi is exact.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Factorials' reciprocals 1/n! for n = 0..19.
constexpr double kInvFact[] = {1.0,
                               1.0,
                               1.0 / 2,
                               1.0 / 6,
                               1.0 / 24,
                               1.0 / 120,
                               1.0 / 720,
                               1.0 / 5040,
                               1.0 / 40320,
                               1.0 / 362880,
                               1.0 / 3628800,
                               1.0 / 39916800,
                               1.0 / 479001600,
                               1.0 / 6227020800.0,
                               1.0 / 87178291200.0,
                               1.0 / 1307674368000.0,
                               1.0 / 20922789888000.0,
                               1.0 / 355687428096000.0,
                               1.0 / 6402373705728000.0,
                               1.0 / 121645100408832000.0};

// The series' terms with their signs, highest power first: sin r = r + r z (s[0] z^7 + ...
// + s[7]) and cos r = 1 + z (c[0] z^7 + ... + c[7]) after a leading -1/19! and -1/18!, z = r^2.
constexpr double kSinTerms[] = {kInvFact[17], -kInvFact[15], kInvFact[13], -kInvFact[11],
                                kInvFact[9],  -kInvFact[7],  kInvFact[5],  -kInvFact[3]};
constexpr double kCosTerms[] = {kInvFact[16], -kInvFact[14], kInvFact[12], -kInvFact[10],
                                kInvFact[8],  -kInvFact[6],  kInvFact[4],  -kInvFact[2]};

// Horner's rule over the eight terms, written out: the same operations in the same order as
// a loop, without its branches.
inline double horner8(double p, double z, const double (&t)[8]) {
    p = p * z + t[0];
    p = p * z + t[1];
    p = p * z + t[2];
    p = p * z + t[3];
    p = p * z + t[4];
    p = p * z + t[5];
    p = p * z + t[6];
    return p * z + t[7];
}

// sin and cos of r with |r| <= pi/4.
double sinKernel(double r) {
    const double z = r * r;
    return r + r * z * horner8(-kInvFact[19], z, kSinTerms);
}
double cosKernel(double r) {
    const double z = r * r;
    return 1.0 + z * horner8(-kInvFact[18], z, kCosTerms);
}

// Round to the nearest integer, ties to even, as nearbyint does in the default rounding
// mode (the game never changes it), keeping the sign of a zero result; an addition and a
// subtraction of 1.5 * 2^52 instead of a library call while |y| < 2^51.
inline double nearestInteger(double y) {
    constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52
    const double a = std::fabs(y);
    if (!(a < 2251799813685248.0)) return std::nearbyint(y);  // 2^51: already whole (or NaN)
    return std::copysign((a + kShift) - kShift, y);
}

// x = n * pi/2 + r with |r| <= ~pi/4; returns n mod 4.
int reduceQuadrant(double x, double& r) {
    const double n = nearestInteger(x * kInvHalfPi);
    r = ((x - n * kHalfPi1) - n * kHalfPi2) - n * kHalfPi3;
    // n is whole: below 2^62 its last two bits are n mod 4 (two's complement for n < 0).
    if (std::fabs(n) < 4611686018427387904.0) return static_cast<int>(static_cast<int64_t>(n) & 3);
    const double m = std::fmod(n, 4.0);  // exact
    return static_cast<int>(m < 0 ? m + 4.0 : m);
}

// atan of 0 <= t <= tan(pi/12).
double atanSeries(double t) {
    const double z = t * t;
    double p = 1.0 / 27;
    for (int n = 25; n >= 3; n -= 2) p = p * -z + 1.0 / n;
    return t - t * z * p;
}

}  // namespace

double sinD(double x) {
    if (!std::isfinite(x)) return kNaN;
    double r = 0;
    switch (reduceQuadrant(x, r)) {
        case 0: return sinKernel(r);
        case 1: return cosKernel(r);
        case 2: return -sinKernel(r);
        default: return -cosKernel(r);
    }
}

double cosD(double x) {
    if (!std::isfinite(x)) return kNaN;
    double r = 0;
    switch (reduceQuadrant(x, r)) {
        case 0: return cosKernel(r);
        case 1: return -sinKernel(r);
        case 2: return -cosKernel(r);
        default: return sinKernel(r);
    }
}

double atanD(double x) {
    if (std::isnan(x)) return x;
    const double a = std::fabs(x);
    double result;
    if (a > 1.0) {
        result = kHalfPiD - atanD(1.0 / a);  // 1/inf is 0: atan(inf) = pi/2
    } else if (a > kTanTwelfthPi) {
        result = kSixthPiD + atanSeries((a * kSqrt3 - 1.0) / (a + kSqrt3));
    } else {
        result = atanSeries(a);
    }
    return std::copysign(result, x);
}

double atan2D(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return x + y;
    if (y == 0) return (x > 0 || (x == 0 && !std::signbit(x))) ? y : std::copysign(kPiD, y);
    if (x == 0) return std::copysign(kHalfPiD, y);
    if (std::isinf(x)) {
        if (std::isinf(y)) return std::copysign(x > 0 ? kQuarterPiD : 3 * kQuarterPiD, y);
        return x > 0 ? std::copysign(0.0, y) : std::copysign(kPiD, y);
    }
    if (std::isinf(y)) return std::copysign(kHalfPiD, y);
    const double a = atanD(std::fabs(y / x));
    return std::copysign(x > 0 ? a : kPiD - a, y);
}

double expD(double x) {
    if (std::isnan(x)) return x;
    if (x > 710) return kInf;  // ldexp overflows to inf below this too
    if (x < -746) return 0.0;
    const double k = std::nearbyint(x * kInvLn2);
    const double r = (x - k * kLn2Hi) - k * kLn2Lo;
    double p = kInvFact[16];
    for (int n = 15; n >= 0; --n) p = p * r + kInvFact[n];
    return std::ldexp(p, static_cast<int>(k));
}

double logD(double x) {
    if (std::isnan(x) || x < 0) return kNaN;
    if (x == 0) return -kInf;
    if (std::isinf(x)) return x;
    int e = 0;
    double m = std::frexp(x, &e);  // m in [0.5, 1)
    if (m < 7.07106781186547524401e-01) {
        m *= 2;
        --e;
    }
    const double s = (m - 1.0) / (m + 1.0);  // |s| <= 0.1716
    const double z = s * s;
    double p = 1.0 / 27;
    for (int n = 25; n >= 1; n -= 2) p = p * z + 1.0 / n;
    return 2.0 * s * p + e * kLn2Hi + e * kLn2Lo;
}

float sin(float x) { return static_cast<float>(sinD(x)); }
float cos(float x) { return static_cast<float>(cosD(x)); }
float tan(float x) {
    if (!std::isfinite(x)) return std::numeric_limits<float>::quiet_NaN();
    double r = 0;
    const int q = reduceQuadrant(x, r);
    const double s = sinKernel(r), c = cosKernel(r);
    return static_cast<float>(q % 2 == 0 ? s / c : -c / s);
}
float atan(float x) { return static_cast<float>(atanD(x)); }
float atan2(float y, float x) { return static_cast<float>(atan2D(y, x)); }

float asin(float x) {
    const double d = x;
    if (!(std::fabs(d) <= 1.0)) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(atan2D(d, std::sqrt((1.0 - d) * (1.0 + d))));
}
float acos(float x) {
    const double d = x;
    if (!(std::fabs(d) <= 1.0)) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(atan2D(std::sqrt((1.0 - d) * (1.0 + d)), d));
}

float exp(float x) { return static_cast<float>(expD(x)); }
float log(float x) { return static_cast<float>(logD(x)); }

float pow(float x, float y) {
    if (y == 0 || x == 1) return 1.f;
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const double dy = y;
    const bool integral = std::nearbyint(dy) == dy;
    // Floats of magnitude 2^24 and above are all even integers.
    const bool odd = integral && std::fabs(dy) < 16777216.0 && std::fmod(dy, 2.0) != 0;
    if (x == 0) {
        const float magnitude = y > 0 ? 0.f : std::numeric_limits<float>::infinity();
        return odd ? std::copysign(magnitude, x) : magnitude;
    }
    if (x == -1 && std::isinf(y)) return 1.f;
    if (std::isinf(x)) {
        const float magnitude = y > 0 ? std::numeric_limits<float>::infinity() : 0.f;
        return x < 0 && odd ? -magnitude : magnitude;
    }
    const bool negative = x < 0;
    if (negative && !integral) return std::numeric_limits<float>::quiet_NaN();
    const double r = expD(dy * logD(std::fabs(static_cast<double>(x))));
    return static_cast<float>(negative && odd ? -r : r);
}

float hypot(float x, float y) {
    if (std::isinf(x) || std::isinf(y)) return std::numeric_limits<float>::infinity();
    const double dx = x, dy = y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

}  // namespace eng::mathf
