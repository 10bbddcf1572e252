/*
 * Surrounds each test with a fresh world and clean statics, and advances it in frames of fixed
 * length.
 */
#include "tests/support/CoreTestWorld.h"

namespace eng::test {

CoreTestWorld::CoreTestWorld(float dt, void (*prepare)(World&)) : dt_(dt) {
    Statics::resetAll();
    Random::global().setSeed(1);
    world_ = std::make_unique<World>();
    if (prepare) prepare(*world_);
    world_->newScene("Test");
}

CoreTestWorld::~CoreTestWorld() {
    // The world goes first, so anything its teardown writes to the statics is cleared by the reset
    // that follows.
    world_.reset();
    Statics::resetAll();
}

void CoreTestWorld::step(int frames) {
    for (int i = 0; i < frames; ++i) world_->frame(dt_);
}

void CoreTestWorld::stepSeconds(float seconds) {
    // The small slack keeps rounding in the summed frame times from costing an extra frame.
    double end = world_->time().unscaledTime + seconds - 1e-6;
    while (world_->time().unscaledTime < end) world_->frame(dt_);
}

GameObject& CoreTestWorld::object(std::string name, Vec3 position) {
    GameObject& o = world_->createObject(std::move(name));
    o.transform().setPosition(position);
    return o;
}

}  // namespace eng::test
