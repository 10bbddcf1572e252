#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Cost of the per-frame machinery: empty updates, waiting and starting timed
// sequences, find by tag, and heap allocations of a steady-state frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/EngineSystems.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"

namespace {

std::atomic<long> gAllocs{0};

class Empty : public eng::Component {
public:
    void update() override {}
};

class Sleeper : public eng::Component {
public:
    eng::Routine sleep() {
        for (;;) co_await eng::Seconds(1e9f);
    }
    eng::Routine tick() {
        for (;;) co_await eng::NextFrame();
    }
    eng::Routine once() { co_return; }
};

// Per-component cost of a frame whose components only have an empty update.
void BM_EmptyUpdatePerComponent(benchmark::State& state) {
    eng::World w;
    eng::installEngineSystems(w);
    w.newScene("bench");
    int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) w.createObject("o").addComponent<Empty>();
    w.frame(1 / 60.f);
    for (auto _ : state) w.frame(1 / 60.f);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_EmptyUpdatePerComponent)->Arg(10000);

// Per-sequence cost of a frame where every sequence is resumed (one-frame waits).
void BM_ResumeWaitingSequence(benchmark::State& state) {
    eng::World w;
    eng::installEngineSystems(w);
    w.newScene("bench");
    int n = static_cast<int>(state.range(0));
    auto& s = w.createObject("o").addComponent<Sleeper>();
    for (int i = 0; i < n; ++i) s.startRoutine(s.tick());
    w.frame(1 / 60.f);
    for (auto _ : state) w.frame(1 / 60.f);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ResumeWaitingSequence)->Arg(10000);

// Frame cost per sequence that waits seconds and is not due (the common case).
void BM_HoldWaitingSequence(benchmark::State& state) {
    eng::World w;
    eng::installEngineSystems(w);
    w.newScene("bench");
    int n = static_cast<int>(state.range(0));
    auto& s = w.createObject("o").addComponent<Sleeper>();
    for (int i = 0; i < n; ++i) s.startRoutine(s.sleep());
    w.frame(1 / 60.f);
    for (auto _ : state) w.frame(1 / 60.f);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HoldWaitingSequence)->Arg(10000);

// Starting (and finishing) one sequence.
void BM_StartSequence(benchmark::State& state) {
    eng::World w;
    eng::installEngineSystems(w);
    w.newScene("bench");
    auto& s = w.createObject("o").addComponent<Sleeper>();
    int k = 0;
    for (auto _ : state) {
        s.startRoutine(s.once());
        if (++k == 4096) {
            state.PauseTiming();
            w.frame(1 / 60.f);  // lets the scheduler drop the finished ones
            k = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_StartSequence);

void BM_FindWithTag(benchmark::State& state) {
    eng::World w;
    eng::installEngineSystems(w);
    w.newScene("bench");
    for (int i = 0; i < 1000; ++i) w.createObject("o").setTag(i % 10 == 0 ? "Enemy" : "Untagged");
    w.createObject("p").setTag("Player");
    for (auto _ : state) benchmark::DoNotOptimize(eng::findWithTag("Player"));
}
BENCHMARK(BM_FindWithTag);

// Heap allocations during steady-state frames of a world with updates and sequences.
void BM_SteadyFrameAllocations(benchmark::State& state) {
    eng::World w;
    eng::installEngineSystems(w);
    w.newScene("bench");
    for (int i = 0; i < 1000; ++i) w.createObject("o").addComponent<Empty>();
    auto& s = w.createObject("s").addComponent<Sleeper>();
    for (int i = 0; i < 1000; ++i) s.startRoutine(i % 2 ? s.tick() : s.sleep());
    for (int i = 0; i < 10; ++i) w.frame(1 / 60.f);
    long before = gAllocs.load();
    long frames = 0;
    for (auto _ : state) {
        w.frame(1 / 60.f);
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(gAllocs.load() - before) / double(frames);
}
BENCHMARK(BM_SteadyFrameAllocations);

}  // namespace

void* operator new(std::size_t n) {
    gAllocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
