/*
 * Resets the global stores, host and input, then installs the engine systems, all before
 * CoreTestWorld makes the first scene.
 */
#include "tests/support/TestWorld.h"

#include "engine/EngineSystems.h"
#include "engine/host/HostActivity.h"

namespace eng::test {

namespace {

void installEngine(World& w) {
    setPrefs(nullptr);
    setFunds(nullptr);
    setHost(nullptr);
    touch().clear();
    keys().clear();
    installEngineSystems(w);
}

}  // namespace

TestWorld::TestWorld(float dt) : CoreTestWorld(dt, &installEngine) {}

}  // namespace eng::test
