#pragma once
// A world for tests: clean class statics, in-memory stores, a captured log, a fixed
// frame time, and helpers to step frames and seconds.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/store/Stores.h"

namespace eng::test {

class TestWorld {
public:
    explicit TestWorld(float dt = 1.f / 60.f);
    ~TestWorld();

    World& world() { return *world_; }
    LogCapture& log() { return log_; }
    float dt() const { return dt_; }

    // Runs n frames at the fixed frame time.
    void step(int frames = 1);
    // Runs frames until at least `seconds` of unscaled time have passed.
    void stepSeconds(float seconds);
    GameObject& object(std::string name, Vec3 position = {});

private:
    float dt_;
    LogCapture log_;
    std::unique_ptr<World> world_;
};

}  // namespace eng::test
