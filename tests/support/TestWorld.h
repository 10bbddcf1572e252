#pragma once
// A world for tests with the engine's systems installed as the programs install them:
// besides CoreTestWorld's clean statics, captured log, seed and fixed frame time, it has
// in-memory stores, no host, and cleared touch and keyboard input.

#include "engine/input/Input.h"
#include "engine/store/Stores.h"
#include "tests/support/CoreTestWorld.h"

namespace eng::test {

class TestWorld : public CoreTestWorld {
public:
    explicit TestWorld(float dt = 1.f / 60.f);
};

}  // namespace eng::test
