// The water surface: each frame's vertices are exactly rest + swell + ripples, even
// when vertices share ripple samples or the rest shape is replaced, and they are
// computed only when the mesh is read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "effects/Waves.h"
#include "engine/components/Rendering.h"
#include "engine/core/Time.h"
#include "engine/math/Elementary.h"
#include "engine/math/Mathf.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

using eng::Vec3;

struct Params {
    float scale, speed, power;
    Params(const Waves& w) : scale(w.scale), speed(w.speed), power(w.power) {}
};

std::vector<Vec3> expected(Params w, const std::vector<Vec3>& rest, double time) {
    const float t = static_cast<float>(time);
    const float drift = eng::mathf::sin(t * Waves::kNoiseDrift);
    std::vector<Vec3> out(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const Vec3 p = rest[i];
        const float swell = eng::mathf::sin(t * w.speed + p.x + p.y + p.z) * w.scale;
        out[i] = {p.x, p.y + swell + eng::mathf::perlinNoise(p.x, p.y + drift) * w.power, p.z};
    }
    return out;
}

bool sameBits(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)) == 0;
}

}  // namespace

TEST(WavesMotion, EveryFrameMatchesTheFormulaExactly) {
    eng::test::TestWorld tw;
    auto grid = std::make_shared<eng::Mesh>(eng::Mesh::makeGrid(6, 4, 0.9f));
    // Some rows lifted so rest heights differ; x repeats along every column.
    for (std::size_t i = 0; i < grid->vertices.size(); ++i)
        if (i % 3 == 0) grid->vertices[i].y = 0.25f * static_cast<float>(i % 5);
    eng::GameObject& o = tw.object("Sea");
    o.addComponent<eng::MeshFilter>().sharedMesh = grid;
    Waves& w = o.addComponent<Waves>();
    w.scale = 0.2f;
    w.power = 0.4f;
    for (int f = 0; f < 30; ++f) {
        tw.step();
        SCOPED_TRACE(f);
        w.mesh->settle();
        ASSERT_TRUE(sameBits(w.mesh->vertices, expected(w, w.height, eng::time().time)));
    }
    // A new rest shape (fewer vertices, other heights) is picked up at once.
    std::vector<Vec3> rest(w.height.begin(), w.height.begin() + 10);
    for (Vec3& p : rest) p.y += 0.5f;
    w.height = rest;
    w.mesh->triangles = {0, 1, 2, 3, 4, 5};
    tw.step();
    w.mesh->settle();
    EXPECT_TRUE(sameBits(w.mesh->vertices, expected(w, rest, eng::time().time)));
    EXPECT_EQ(w.mesh->normals.size(), rest.size());
}

TEST(WavesMotion, SurfaceIsComputedWhenReadAsTheLastFrameLeftIt) {
    eng::test::TestWorld tw;
    eng::GameObject& o = tw.object("Sea");
    o.addComponent<eng::MeshFilter>().sharedMesh = std::make_shared<eng::Mesh>(eng::Mesh::makeGrid(3, 3, 1.f));
    Waves& w = o.addComponent<Waves>();
    tw.step(10);
    EXPECT_TRUE(sameBits(w.mesh->vertices, w.height)) << "frames nobody looks at leave the mesh alone";

    // Stopped after frame 10: a read much later still shows frame 10.
    const double last = eng::time().time;
    o.setActive(false);
    tw.step(25);
    w.mesh->settle();
    EXPECT_TRUE(sameBits(w.mesh->vertices, expected(w, w.height, last)));
    EXPECT_FALSE(w.mesh->pending.waiting());

    // Removing the surface leaves the last frame in place for whoever holds the mesh.
    o.setActive(true);
    tw.step(2);
    eng::MeshRef held = w.mesh;
    const Params params(w);
    const std::vector<Vec3> rest = w.height;
    eng::destroy(&o);
    tw.step();  // runs the surface once more, then removes it
    EXPECT_TRUE(sameBits(held->vertices, expected(params, rest, eng::time().time)));
    EXPECT_FALSE(held->pending.waiting());
}

}  // namespace prowl
