/*
 * Measures the eng::mathf functions against the standard library in steps between neighbouring
 * floats, then pins their exact bits. bitsOf exposes a float's pattern and ulpsApart turns two
 * patterns into a distance, of which the comparisons accept at most 1. The last test uses no
 * reference library: it folds results into one number and so also notices changes that the
 * tolerance lets through.
 */
#include "engine/math/Elementary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

namespace m = eng::mathf;

// Copies the bytes, because reading a float through a uint32_t pointer would be undefined
// behaviour.
uint32_t bitsOf(float f) {
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Distance in representable floats; NaNs are equal to each other.
int64_t ulpsApart(float a, float b) {
    // One NaN against a number gives the largest distance, so it fails any limit.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : INT64_MAX;
    // Negative floats have patterns that grow as the value falls, so they are mirrored to make
    // integer order match float order. The pattern of -0 is INT32_MIN and maps to 0, the same as
    // +0; the next float below it maps to -1. The 64-bit i keeps the subtraction from overflowing.
    auto ordered = [](float f) {
        const int64_t i = static_cast<int32_t>(bitsOf(f));
        return i < 0 ? INT32_MIN - i : i;
    };
    return std::llabs(ordered(a) - ordered(b));
}

struct Unary {
    const char* name;
    float (*ours)(float);
    double (*reference)(double);
    float lo, hi;
};

// Against the host's maths library over the ranges the game uses, in 200,001 even steps.
TEST(ElementaryTest, UnaryFunctionsStayWithinAnUlpOfTheHostLibrary) {
    // The ranges stay clear of poles and overflow: tan stops at 1.5, short of pi/2 (about 1.571),
    // exp stops at 88 because e^89 no longer fits a float, and log starts above zero.
    const Unary cases[] = {
        {"sin", m::sin, [](double x) { return std::sin(x); }, -2000, 2000},
        {"cos", m::cos, [](double x) { return std::cos(x); }, -2000, 2000},
        {"tan", m::tan, [](double x) { return std::tan(x); }, -1.5f, 1.5f},
        {"asin", m::asin, [](double x) { return std::asin(x); }, -1, 1},
        {"acos", m::acos, [](double x) { return std::acos(x); }, -1, 1},
        {"atan", m::atan, [](double x) { return std::atan(x); }, -500, 500},
        {"exp", m::exp, [](double x) { return std::exp(x); }, -87, 88},
        {"log", m::log, [](double x) { return std::log(x); }, 1e-30f, 1e6f},
    };
    // Keeps only the worst distance and where it occurred, so a bad function gives one failure
    // instead of thousands.
    for (const Unary& c : cases) {
        int64_t worst = 0;
        float at = 0;
        for (int i = 0; i <= 200000; ++i) {
            const float x = c.lo + (c.hi - c.lo) * (static_cast<float>(i) / 200000.f);
            // The double reference rounded once is within half an ulp of the exact value.
            const int64_t d = ulpsApart(c.ours(x), static_cast<float>(c.reference(x)));
            if (d > worst) worst = d, at = x;
        }
        EXPECT_LE(worst, 1) << c.name << " at " << at;
    }
}

TEST(ElementaryTest, BinaryFunctionsStayWithinAnUlpOfTheHostLibrary) {
    int64_t atan2Worst = 0, hypotWorst = 0, powWorst = 0;
    // The 601 by 601 grid includes both axes and the origin.
    for (int i = -300; i <= 300; ++i) {
        for (int j = -300; j <= 300; ++j) {
            const float y = 0.37f * static_cast<float>(i), x = 0.41f * static_cast<float>(j);
            atan2Worst = std::max(atan2Worst, ulpsApart(m::atan2(y, x), float(std::atan2(double(y), double(x)))));
            hypotWorst = std::max(hypotWorst, ulpsApart(m::hypot(y, x), float(std::hypot(double(y), double(x)))));
            // The base is made non-negative because a negative one with a fractional power gives
            // NaN, which would compare as equal and test nothing. It runs from 0 to 12.3, the
            // power from -5.55 to 5.55.
            const float base = std::fabs(x) / 10, power = y / 20;
            powWorst = std::max(powWorst, ulpsApart(m::pow(base, power), float(std::pow(double(base), double(power)))));
        }
    }
    EXPECT_LE(atan2Worst, 1);
    EXPECT_LE(hypotWorst, 1);
    EXPECT_LE(powWorst, 1);
}

TEST(ElementaryTest, SpecialValuesFollowTheUsualRules) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {0.f, -0.f, 1.f, -1.f, 0.5f, -0.5f, 2.f, -2.f, 3.f, -3.f, inf, -inf, nan};
    for (float a : values) {
        for (float b : values) {
            const float ours[] = {m::atan2(a, b), m::pow(a, b), m::hypot(a, b)};
            const float host[] = {std::atan2(a, b), std::pow(a, b), std::hypot(a, b)};
            const char* names[] = {"atan2", "pow", "hypot"};
            for (int k = 0; k < 3; ++k) {
                SCOPED_TRACE(std::string(names[k]) + "(" + std::to_string(a) + ", " + std::to_string(b) + ")");
                if (std::isnan(host[k])) {
                    EXPECT_TRUE(std::isnan(ours[k]));  // the sign of a NaN is not a rule
                } else {
                    // The distance alone cannot tell 0 from -0, hence the separate sign check.
                    EXPECT_LE(ulpsApart(ours[k], host[k]), 1);
                    EXPECT_EQ(std::signbit(ours[k]), std::signbit(host[k]));  // signed zeros and infinities
                }
            }
        }
        const float one[] = {m::sin(a), m::cos(a), m::tan(a), m::asin(a), m::acos(a), m::atan(a), m::exp(a), m::log(a)};
        const float host[] = {std::sin(a),  std::cos(a),  std::tan(a), std::asin(a),
                              std::acos(a), std::atan(a), std::exp(a), std::log(a)};
        // Both arrays list the functions in the same order, and k in the message is that position.
        for (int k = 0; k < 8; ++k) EXPECT_LE(ulpsApart(one[k], host[k]), 1) << "function " << k << " of " << a;
    }
    EXPECT_TRUE(std::isnan(m::asin(1.0001f)));
    EXPECT_TRUE(std::isnan(m::log(-1.f)));
}

// The point of these functions: the same bits everywhere. A change to their arithmetic (or a
// build flag that fuses multiplies into adds) moves this fold of 80,000 results.
TEST(ElementaryTest, ResultsAreTheSameBitsOnEveryBuild) {
    uint64_t fold = 1469598103934665603ull;
    // Each step can be undone, since it is an XOR and a multiplication by an odd number modulo
    // 2^64. A single changed result therefore always changes the fold, and the order of the mix
    // calls matters too.
    auto mix = [&](float f) { fold = (fold ^ bitsOf(f)) * 1099511628211ull; };
    for (int i = 0; i < 10000; ++i) {
        // x runs from -50 to 49.99. The arguments below stay inside each function's domain, since
        // the bits of a NaN may differ between platforms.
        const float x = -50.f + 0.01f * static_cast<float>(i);
        mix(m::sin(x));
        mix(m::cos(x));
        mix(m::tan(x));
        mix(m::atan(x));
        mix(m::atan2(x, 7.f - x));
        mix(m::exp(x * 0.1f));
        mix(m::log(std::fabs(x) + 0.5f));
        mix(m::pow(std::fabs(x) * 0.1f, 1.7f));
    }
    EXPECT_EQ(fold, 3721363371548164097u) << "record the new fold here only when the functions changed on purpose";
}

}  // namespace
