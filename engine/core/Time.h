#pragma once
// The game clock of the running world: scaled time for the rules, unscaled time
// for the host and the loader, the fixed physics step and the time scale.

#include <cstdint>

namespace eng {

struct Time {
    double time = 0;  // scaled seconds since the world started
    double unscaledTime = 0;
    double fixedTime = 0;
    float deltaTime = 0;  // scaled; the fixed step while physics steps run
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1;
    int64_t frameCount = 0;
    bool inFixedStep = false;
    double fixedAccumulator = 0;
};

// The clock of the current world.
Time& time();

}  // namespace eng
