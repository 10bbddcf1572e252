#include "tests/support/TestWorld.h"

#include "engine/host/HostActivity.h"

namespace eng::test {

TestWorld::TestWorld(float dt) : dt_(dt) {
    Statics::resetAll();
    setPrefs(nullptr);
    setFunds(nullptr);
    setHost(nullptr);
    touch().clear();
    keys().clear();
    Random::global().setSeed(1);
    world_ = std::make_unique<World>();
    world_->newScene("Test");
}

TestWorld::~TestWorld() {
    world_.reset();
    Statics::resetAll();
}

void TestWorld::step(int frames) {
    for (int i = 0; i < frames; ++i) world_->frame(dt_);
}

void TestWorld::stepSeconds(float seconds) {
    double end = world_->time().unscaledTime + seconds - 1e-6;
    while (world_->time().unscaledTime < end) world_->frame(dt_);
}

GameObject& TestWorld::object(std::string name, Vec3 position) {
    GameObject& o = world_->createObject(std::move(name));
    o.transform().setPosition(position);
    return o;
}

}  // namespace eng::test
