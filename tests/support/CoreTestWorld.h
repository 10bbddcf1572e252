#pragma once
// A world for tests of the engine's core: clean class statics, a captured log, the random
// generator seeded with 1, a fixed frame time, and helpers to step frames and seconds. It
// runs no engine systems (no input, host, physics, GUI or stores); TestWorld adds them.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"

namespace eng::test {

class CoreTestWorld {
public:
    explicit CoreTestWorld(float dt = 1.f / 60.f) : CoreTestWorld(dt, nullptr) {}
    ~CoreTestWorld();
    CoreTestWorld(const CoreTestWorld&) = delete;
    CoreTestWorld& operator=(const CoreTestWorld&) = delete;

    World& world() { return *world_; }
    LogCapture& log() { return log_; }
    float dt() const { return dt_; }

    // Runs n frames at the fixed frame time.
    void step(int frames = 1);
    // Runs frames until at least `seconds` of unscaled time have passed.
    void stepSeconds(float seconds);
    GameObject& object(std::string name, Vec3 position = {});

protected:
    // `prepare` runs on the new world before its first scene.
    CoreTestWorld(float dt, void (*prepare)(World&));

private:
    float dt_;
    LogCapture log_;
    std::unique_ptr<World> world_;
};

}  // namespace eng::test
