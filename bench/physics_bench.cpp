// Physics benchmarks: sphere overlaps and ray casts among N bodies spread over 1 km²,
// and character moves, sparse (wandering over a height field) and crowded (everyone
// walking into one point). For moves one iteration is one character-step.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/math/Random.h"
#include "engine/physics/PhysicsWorld.h"

namespace {

using namespace eng;
using namespace eng::phys;

constexpr float kArea = 1000.f;  // metres per side

// Builds one random prop. The braced lists evaluate left to right, so draws from `rng` come in a
// fixed order and the same seed gives the same prop.
BodyDesc randomProp(Random& rng) {
    BodyDesc d;
    d.position = {rng.range(-kArea / 2, kArea / 2), rng.range(0.f, 3.f), rng.range(-kArea / 2, kArea / 2)};
    d.rotation = Quat::euler(0, rng.range(0.f, 360.f), 0);
    switch (rng.range(0, 3)) {
        case 0: d.shape.size = {rng.range(0.5f, 3.f), rng.range(0.5f, 3.f), rng.range(0.5f, 3.f)}; break;
        case 1:
            d.shape.type = ShapeType::Sphere;
            d.shape.radius = rng.range(0.3f, 1.5f);
            break;
        default:
            d.shape.type = ShapeType::Capsule;
            d.shape.radius = rng.range(0.3f, 0.8f);
            d.shape.height = rng.range(1.6f, 3.f);
    }
    d.kind = rng.range(0, 4) == 0 ? BodyKind::Kinematic : BodyKind::Static;
    return d;
}

// A slab 1 m thick centred at y = -0.5, which puts its top at y = 0; it reaches 10 m past the prop
// area on each side.
BodyDesc groundBox() {
    BodyDesc g;
    g.shape.size = {kArea + 20, 1, kArea + 20};
    g.position = {0, -0.5f, 0};
    return g;
}

// Adds the ground plus `n` props, so the world holds n + 1 bodies. Both query benchmarks pass seed
// 1 and so search the same layout at equal sizes.
void fillProps(PhysicsWorld& world, int n, uint64_t seed) {
    Random rng(seed);
    world.add(groundBox());
    for (int i = 0; i < n; ++i) world.add(randomProp(rng));
}

void BM_OverlapSphere(benchmark::State& state) {
    PhysicsWorld world;
    fillProps(world, int(state.range(0)), 1);
    Random rng(2);
    // The centres are drawn before timing starts, so the loop measures queries and not random
    // numbers. The count is a power of two so that `& 4095` wraps the index: 4095 is followed by
    // 4096 & 4095 = 0.
    std::vector<Vec3> centres(4096);
    for (Vec3& c : centres) c = {rng.range(-kArea / 2, kArea / 2), 1, rng.range(-kArea / 2, kArea / 2)};
    std::vector<BodyId> out;
    out.reserve(256);
    size_t i = 0, found = 0;
    for (auto _ : state) {
        out.clear();
        world.overlapSphere(centres[i++ & 4095], 5.f, out);
        found += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["hits/query"] = double(found) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OverlapSphere)->Arg(100)->Arg(1000)->Arg(10000);

void BM_Raycast(benchmark::State& state) {
    PhysicsWorld world;
    fillProps(world, int(state.range(0)), 1);
    Random rng(3);
    struct Ray {
        Vec3 o, d;
    };
    std::vector<Ray> rays(4096);
    for (Ray& r : rays) {
        r.o = {rng.range(-kArea / 2, kArea / 2), rng.range(0.5f, 2.5f), rng.range(-kArea / 2, kArea / 2)};
        float a = rng.range(0.f, 6.2832f);
        r.d = {std::cos(a), rng.range(-0.05f, 0.05f), std::sin(a)};
    }
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const Ray& r = rays[i++ & 4095];
        auto h = world.raycast(r.o, r.d, 100.f);  // a sight line
        hits += h.has_value();
        benchmark::DoNotOptimize(h);
    }
    state.counters["hit rate"] = double(hits) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Raycast)->Arg(100)->Arg(1000)->Arg(10000);

// Terrain height in metres, bounded by -3.4 and 3.4 (3 + 0.4). The field samples and the prop
// heights both come from it, which sets the props on the ground.
float rolling(float x, float z) {
    return 3.f * std::sin(x * 0.02f) * std::cos(z * 0.017f) + 0.4f * std::sin(x * 0.3f + z * 0.2f);
}

// Characters wander over a 1 km height field with static props; each iteration moves one.
void BM_MoveSparse(benchmark::State& state) {
    int n = int(state.range(0));
    PhysicsWorld world;
    auto field = std::make_shared<HeightField>();
    // 501 samples per side enclose 500 cells of 2 m, exactly the 1000 m of kArea.
    field->cols = field->rows = 501;
    field->cellSize = 2;
    field->heights.resize(501 * 501);
    for (int r = 0; r < 501; ++r)
        for (int c = 0; c < 501; ++c) field->heights[size_t(r * 501 + c)] = rolling(float(c) * 2, float(r) * 2);
    BodyDesc g;
    g.shape.type = ShapeType::HeightField;
    g.shape.field = field;
    // Puts the field's first corner at x = z = -500, so world coordinates become field coordinates
    // by adding kArea / 2, as the calls below do.
    g.position = {-kArea / 2, 0, -kArea / 2};
    world.add(g);
    Random rng(4);
    for (int i = 0; i < 2000; ++i) {
        BodyDesc p = randomProp(rng);
        p.position.y = rolling(p.position.x + kArea / 2, p.position.z + kArea / 2);
        world.add(p);
    }
    std::vector<BodyId> ids;
    std::vector<Vec3> dirs;
    for (int i = 0; i < n; ++i) {
        BodyDesc c;
        c.shape.type = ShapeType::Capsule;
        c.shape.center = {0, 1, 0};
        c.kind = BodyKind::Character;
        // Spawns stay 5 m inside the edge, the same margin at which walkers turn round in the
        // timed loop.
        float x = rng.range(-kArea / 2 + 5, kArea / 2 - 5), z = rng.range(-kArea / 2 + 5, kArea / 2 - 5);
        c.position = {x, field->heightAt(x + kArea / 2, z + kArea / 2) + 0.05f, z};
        ids.push_back(world.add(c));
        float a = rng.range(0.f, 6.2832f);
        dirs.push_back(Vec3{std::cos(a), 0, std::sin(a)} * 0.1f);
    }
    CharacterParams params;
    Vec3 gravity{0, -0.1f, 0};
    for (int i = 0; i < n; ++i) world.moveCharacter(ids[size_t(i)], gravity, params);  // settle
    size_t k = 0;
    int grounded = 0;
    for (auto _ : state) {
        // Takes the characters in turn: with n = 100, iteration 250 moves character 50.
        size_t idx = k++ % size_t(n);
        Vec3 p = world.position(ids[idx]);
        // Past 495 m on either axis the heading is reversed before the move, so that walkers do
        // not head on over the edge of the field.
        if (std::fabs(p.x) > kArea / 2 - 5 || std::fabs(p.z) > kArea / 2 - 5) dirs[idx] = dirs[idx] * -1.f;
        MoveResult r = world.moveCharacter(ids[idx], dirs[idx] + gravity, params);
        grounded += r.grounded;
        benchmark::DoNotOptimize(r);
    }
    state.counters["grounded"] = double(grounded) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoveSparse)->Arg(100)->Arg(1000)->Arg(10000);

// Everyone walks into the origin on a box ground. They start packed shoulder to
// shoulder on a square grid around it, so the crowd has formed at every size from the
// first measured step on, however long the benchmark runs.
void BM_MoveCrowded(benchmark::State& state) {
    int n = int(state.range(0));
    PhysicsWorld world;
    world.add(groundBox());
    std::vector<Vec3> spots;
    // The grid has (2 * side + 1)² spots, more than `n`: for n = 100, side is 12 and there are
    // 625. That keeps `spots[i]` in range below.
    int side = int(std::ceil(std::sqrt(float(n)))) + 2;
    for (int i = -side; i <= side; ++i)
        for (int j = -side; j <= side; ++j) spots.push_back(Vec3{float(i), 0, float(j)} * 1.05f);
    // Nearest spots come first, so the first `n` form a compact disc round the origin; the stable
    // sort keeps ties in grid order and the layout repeatable.
    std::stable_sort(spots.begin(), spots.end(), [](Vec3 a, Vec3 b) { return a.sqrMagnitude() < b.sqrMagnitude(); });
    std::vector<BodyId> ids;
    for (int i = 0; i < n; ++i) {
        BodyDesc c;
        c.shape.type = ShapeType::Capsule;
        c.shape.center = {0, 1, 0};
        c.kind = BodyKind::Character;
        c.position = spots[size_t(i)] + Vec3{0.01f, 0, 0.02f};  // off the axes: every one has a way in
        ids.push_back(world.add(c));
    }
    CharacterParams params;
    // Aims afresh from the current position on each call, since collisions shift the bodies, and
    // adds 0.1 m of downward motion to the 0.1 m step.
    auto stepOne = [&](BodyId id) {
        Vec3 p = world.position(id);
        Vec3 toward = Vec3{-p.x, 0, -p.z}.normalized() * 0.1f;
        return world.moveCharacter(id, toward + Vec3{0, -0.1f, 0}, params);
    };
    // Forty untimed rounds, at most 4 m of walking per character, press the crowd together before
    // measuring.
    for (int frame = 0; frame < 40; ++frame)
        for (BodyId id : ids) stepOne(id);
    size_t k = 0;
    for (auto _ : state) {
        MoveResult r = stepOne(ids[k++ % size_t(n)]);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoveCrowded)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
