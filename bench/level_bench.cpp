#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// The heaviest level as the headless runner plays it: Safari at mission 15 with the whole
// roster out and nobody at the controls. After the level has settled, its creatures (every
// live object with a character controller but the player's animal) are repeated k - 1
// times through the engine's instantiate, each copy a few metres from its original, and
// then a fixed number of frames is played. Reported per run: simulated seconds per wall
// second, time per creature-frame, creatures, heap allocations per frame and the share of
// frames that made any (a frame of the level makes none unless something is spawned).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/headless/Session.h"
#include "engine/components/Physics.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace {

std::atomic<long> gAllocs{0};

constexpr int kSettleFrames = 120;  // the mission brings out its enemies, sequences start
constexpr int kFrames = 3000;       // 50 simulated seconds
constexpr float kSpacing = 2.5f;    // metres between a creature and its copies

std::vector<eng::GameObject*> creatures(eng::World& w) {
    std::vector<eng::GameObject*> out;
    for (eng::Component* c : w.objectsOfType(std::type_index(typeid(eng::CharacterController)))) {
        eng::GameObject& o = c->gameObject();
        if (o.activeInHierarchy() && !o.compareTag("Player")) out.push_back(&o);
    }
    return out;
}

// Copies k - 1 of every creature around it, on a ring of kSpacing.
void repeatRoster(eng::World& w, int k) {
    const std::vector<eng::GameObject*> originals = creatures(w);
    const eng::Vec3 ring[] = {{1, 0, 0}, {0, 0, 1},  {-1, 0, 0},  {0, 0, -1},
                              {1, 0, 1}, {-1, 0, 1}, {-1, 0, -1}, {1, 0, -1}};
    for (int copy = 1; copy < k; ++copy) {
        for (eng::GameObject* o : originals) {
            const eng::Transform& t = o->transform();
            w.instantiate(*o, t.position() + ring[(copy - 1) % 8] * kSpacing, t.rotation());
        }
    }
}

void BM_HeaviestLevel(benchmark::State& state) {
    eng::Log::setEchoEnabled(false);
    prowl::headless::Options o;
    o.headless = true;
    o.start = "Safari";
    o.prefs = {{"StartLevel", "2"}, {"Level", "15"}};
    o.bot = false;
    o.quiet = true;
    o.maxSeconds = 1e9f;
    prowl::headless::seedStores(o);
    prowl::headless::Session session(o);
    std::string err;
    if (!session.start(err)) {
        state.SkipWithError(err.c_str());
        return;
    }
    for (int f = 0; f < kSettleFrames; ++f) session.frame();
    repeatRoster(session.world(), int(state.range(0)));
    session.frame();
    const double n = double(creatures(session.world()).size());

    const long before = gAllocs.load();
    long allocatingFrames = 0;
    for (auto _ : state) {
        const long start = gAllocs.load(std::memory_order_relaxed);
        session.frame();
        allocatingFrames += gAllocs.load(std::memory_order_relaxed) != start;
    }
    state.counters["creatures"] = n;
    state.counters["sim_per_wall"] = benchmark::Counter(o.dt, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["per_creature_frame"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = double(gAllocs.load() - before) / double(state.iterations());
    state.counters["allocating_frames"] = double(allocatingFrames) / double(state.iterations());
}

}  // namespace

BENCHMARK(BM_HeaviestLevel)
    ->ArgName("roster_times")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMicrosecond);

void* operator new(std::size_t n) {
    gAllocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
