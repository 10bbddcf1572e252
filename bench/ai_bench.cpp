// Whole-frame cost of a level full of enemies: each carries AIsetC (with its per-frame
// overlap search) + PatrollingAiC + StatusC + CharacterController, spread on a grid
// around one player on a ground box. Reported per enemy-frame.
#include <benchmark/benchmark.h>

#include <cmath>

#include "ai/AIsetC.h"
#include "ai/PatrollingAiC.h"
#include "engine/EngineSystems.h"
#include "engine/components/Physics.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "level/StatusC.h"

namespace {

constexpr float kSpacing = 6;  // metres between neighbouring enemies
constexpr float kFrame = 1.f / 60;

void BM_EnemyFrame(benchmark::State& state) {
    const int n = int(state.range(0));
    eng::Log::setEchoEnabled(false);
    eng::Random::global().setSeed(1);
    eng::World w;
    eng::installEngineSystems(w);
    w.newScene("Bench");
    auto& ground = w.createObject("Ground");
    ground.transform().setPosition({0, -0.5f, 0});
    ground.addComponent<eng::BoxCollider>().size = {4000, 1, 4000};
    auto& player = w.createObject("Player");
    player.setTag("Player");
    player.addComponent<eng::CapsuleCollider>();

    const int side = int(std::ceil(std::sqrt(double(n))));
    for (int k = 0; k < n; ++k) {
        float x = (float(k % side) - float(side) / 2) * kSpacing + kSpacing / 2;
        float z = (float(k / side) - float(side) / 2) * kSpacing + kSpacing / 2;
        auto& e = w.createObject("Wolf");
        e.transform().setPosition({x, 0, z});
        e.addComponent<eng::CharacterController>();
        e.addComponent<prowl::StatusC>();
        e.addComponent<prowl::AIsetC>();
        e.addComponent<prowl::PatrollingAiC>();
    }
    for (int k = 0; k < 10; ++k) w.frame(kFrame);  // starts and the first legs

    for (auto _ : state) w.frame(kFrame);
    state.counters["per_enemy_frame"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_EnemyFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
