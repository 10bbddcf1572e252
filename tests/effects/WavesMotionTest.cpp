// The water surface: each frame's vertices are exactly rest + swell + ripples, even
// when vertices share ripple samples or the rest shape is replaced.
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

std::vector<Vec3> expected(const Waves& w, const std::vector<Vec3>& rest) {
    const float t = static_cast<float>(eng::time().time);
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
        ASSERT_TRUE(sameBits(w.mesh->vertices, expected(w, w.height)));
    }
    // A new rest shape (fewer vertices, other heights) is picked up at once.
    std::vector<Vec3> rest(w.height.begin(), w.height.begin() + 10);
    for (Vec3& p : rest) p.y += 0.5f;
    w.height = rest;
    w.mesh->triangles = {0, 1, 2, 3, 4, 5};
    tw.step();
    EXPECT_TRUE(sameBits(w.mesh->vertices, expected(w, rest)));
    EXPECT_EQ(w.mesh->normals.size(), rest.size());
}

}  // namespace prowl
