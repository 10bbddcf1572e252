/*
 * Checks how curves and gradients are evaluated between their keys, outside them and with too few
 * or too many. Curves are read through evaluate, with preWrap and postWrap deciding what happens
 * before the first and after the last key. Gradients keep separate colour and alpha keys, which
 * are looked up independently and joined into one colour.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/render/Curve.h"
#include "engine/render/Gradient.h"

namespace eng {
namespace {

TEST(AnimationCurve, WrapModesOutsideTheKeyRange) {
    AnimationCurve c = AnimationCurve::linear(0, 0, 1, 1);
    struct Case {
        WrapMode mode;
        float t, expect;
    };
    // On a span of 0 to 1, Loop keeps the fraction, so -0.25 becomes 0.75. PingPong runs back on
    // every second pass: 1.25 gives 2 - 1.25 = 0.75, while 2.25 is on a forward pass again and
    // gives 0.25.
    const Case cases[] = {
        {WrapMode::Clamp, 2.5f, 1.f},        {WrapMode::Clamp, -3.f, 0.f},       {WrapMode::Loop, 2.5f, 0.5f},
        {WrapMode::Loop, -0.25f, 0.75f},     {WrapMode::PingPong, 1.25f, 0.75f}, {WrapMode::PingPong, 2.25f, 0.25f},
        {WrapMode::PingPong, -0.25f, 0.25f},
    };
    for (const Case& k : cases) {
        c.preWrap = c.postWrap = k.mode;
        EXPECT_NEAR(c.evaluate(k.t), k.expect, 1e-5f) << "mode " << int(k.mode) << " t " << k.t;
    }

    // The span is the keys' own, not 0..1.
    AnimationCurve d = AnimationCurve::linear(2, 10, 4, 20);
    d.postWrap = WrapMode::Loop;
    // The span is 2 long, so time 5 wraps to 3, halfway between 10 and 20.
    EXPECT_NEAR(d.evaluate(5), 15, 1e-4f);
    EXPECT_NEAR(d.evaluate(1), 10, 1e-4f);  // pre-wrap still clamps
}

TEST(AnimationCurve, HermiteBetweenKeysUsesTheTangents) {
    AnimationCurve flat = AnimationCurve::easeInOut(0, 0, 1, 1);
    EXPECT_NEAR(flat.evaluate(0.5f), 0.5f, 1e-6f);
    EXPECT_NEAR(flat.evaluate(0.25f), 0.15625f, 1e-6f);  // 3s^2 - 2s^3
    EXPECT_NEAR(AnimationCurve::linear(0, 0, 1, 1).evaluate(0.25f), 0.25f, 1e-6f);

    // Three keys: each segment uses its own pair; key values are hit exactly.
    AnimationCurve c({{0, 0, 0, 0}, {1, 2, 0, 0}, {3, 0, 0, 0}});
    EXPECT_NEAR(c.evaluate(1), 2, 1e-6f);
    EXPECT_NEAR(c.evaluate(2), 1, 1e-6f);
    // A steep out-tangent overshoots early in the segment.
    AnimationCurve s({{0, 0, 0, 4}, {1, 1, 0, 0}});
    // Here s = 0.25: the values give 0.15625 and the tangent adds 4 * 0.140625, about 0.72 in all.
    EXPECT_GT(s.evaluate(0.25f), 0.5f);
    // An infinite tangent makes a step.
    const float inf = std::numeric_limits<float>::infinity();
    AnimationCurve step({{0, 1, 0, inf}, {1, 5, 0, 0}});
    EXPECT_EQ(step.evaluate(0.99f), 1.f);
    EXPECT_EQ(step.evaluate(1.f), 5.f);
}

TEST(AnimationCurve, DegenerateKeySets) {
    EXPECT_EQ(AnimationCurve().evaluate(3), 0.f);
    AnimationCurve one({{2, 7}});
    // A single key has a span of zero length, so there is nothing to wrap by and its value holds
    // everywhere.
    one.postWrap = WrapMode::Loop;
    EXPECT_EQ(one.evaluate(-5), 7.f);
    EXPECT_EQ(one.evaluate(50), 7.f);
    EXPECT_EQ(AnimationCurve::constant(0, 1, 3).evaluate(0.4f), 3.f);

    AnimationCurve c;
    c.addKey(1, 10);
    c.addKey(0, 0);
    // addKey returns the sorted index: 0.5 lands between 0 and 1, although it was added last.
    EXPECT_EQ(c.addKey(0.5f, 5), 1);
    EXPECT_EQ(c.keys.front().time, 0.f);
    EXPECT_EQ(c.keys.back().time, 1.f);
}

void expectColor(Color got, Color want) {
    EXPECT_NEAR(got.r, want.r, 1e-5f);
    EXPECT_NEAR(got.g, want.g, 1e-5f);
    EXPECT_NEAR(got.b, want.b, 1e-5f);
    EXPECT_NEAR(got.a, want.a, 1e-5f);
}

TEST(Gradient, DefaultIsOpaqueWhite) {
    Gradient g;
    expectColor(g.evaluate(0), Color::white());
    expectColor(g.evaluate(0.6f), Color::white());
}

TEST(Gradient, BlendAndFixedModes) {
    Gradient g({{Color(1, 0, 0), 0.f}, {Color(0, 0, 1), 1.f}}, {{1, 0.f}, {0, 0.5f}});
    expectColor(g.evaluate(0.5f), Color(0.5f, 0, 0.5f, 0));
    // The colour is a quarter of the way to blue, but the alpha keys end at 0.5, so alpha is
    // already halfway down.
    expectColor(g.evaluate(0.25f), Color(0.75f, 0, 0.25f, 0.5f));
    expectColor(g.evaluate(-2), Color(1, 0, 0, 1));  // t clamped
    expectColor(g.evaluate(9), Color(0, 0, 1, 0));

    // Keys given out of order are sorted; Fixed takes the next key at or after t.
    Gradient f({{Color(0, 1, 0), 1.f}, {Color(1, 0, 0), 0.2f}}, {});
    f.mode = Gradient::Mode::Fixed;
    expectColor(f.evaluate(0.1f), Color(1, 0, 0, 1));
    expectColor(f.evaluate(0.5f), Color(0, 1, 0, 1));
}

TEST(Gradient, KeepsAtMostEightKeys) {
    std::vector<GradientColorKey> many;
    for (int i = 0; i < 12; ++i) many.push_back({Color(float(i) / 11, 0, 0), float(i) / 11});
    Gradient g(many, {});
    EXPECT_EQ(g.colorKeys().size(), Gradient::kMaxKeys);
    // An empty alpha list still yields one key.
    EXPECT_EQ(g.alphaKeys().size(), 1u);
}

}  // namespace
}  // namespace eng
