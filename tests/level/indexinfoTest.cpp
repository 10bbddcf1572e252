/*
 * Places an indexinfo and a gameplay on separate objects, steps the world once and checks that
 * each then refers to the other, with neither link assigned by the test.
 */
#include "level/indexinfo.h"

#include <gtest/gtest.h>

#include "level/gameplay.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

TEST(indexinfoTest, LinksTheControllerAtStart) {
    eng::test::TestWorld tw;
    indexinfo& link = tw.object("Link").addComponent<indexinfo>();
    gameplay& gp = tw.object("Controller").addComponent<gameplay>();
    tw.step();
    EXPECT_EQ(link.gp.get(), &gp);
    EXPECT_EQ(gp.indexscript.get(), &link);
    EXPECT_FALSE(link.inapp);  // no shop in this scene
}

}  // namespace
}  // namespace prowl
