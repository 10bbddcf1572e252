/*
 * Checks that the minimap object takes x and z from its target but keeps its own height: a target
 * at (3, 1, -4) moves it to (3, 50, -4).
 */
#include "level/minimap.h"

#include <gtest/gtest.h>

#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

TEST(minimapTest, FollowsTheTargetOnTheGroundPlaneOnly) {
    eng::test::TestWorld tw;
    minimap& map = tw.object("Minimap", {0, 50, 0}).addComponent<minimap>();
    tw.step();  // no target: stays
    EXPECT_EQ(map.transform().position(), (eng::Vec3{0, 50, 0}));
    eng::GameObject& animal = tw.object("Animal", {3, 1, -4});
    map.setTarget(&animal);
    tw.step();
    EXPECT_EQ(map.transform().position(), (eng::Vec3{3, 50, -4}));
}

}  // namespace
}  // namespace prowl
