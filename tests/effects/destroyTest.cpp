/*
 * Checks a component that picks up the scene's ExplodeOnClick, if there is one, and logs its own
 * object's name once per frame while eatgameplay::brokeEnemy is set.
 */
#include "effects/destroy.h"

#include <gtest/gtest.h>

#include "survival/eatgameplay.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

TEST(destroy, KeepsTheScenesExploderAndLogsItsNameWhileTheFlagIsUp) {
    eng::test::TestWorld tw;
    auto& boom = tw.object("Barrel").addComponent<ExplodeOnClick>();
    auto& prop = tw.object("Marker").addComponent<destroy>();
    tw.step(2);
    EXPECT_EQ(prop.explode.get(), &boom);
    EXPECT_TRUE(tw.log().texts().empty());

    eatgameplay::brokeEnemy = true;
    tw.step(3);
    EXPECT_EQ(tw.log().count("Marker"), 3);
    // The flag is static and outlives this world, so it must be lowered again for later tests.
    eatgameplay::brokeEnemy = false;
    tw.step();
    EXPECT_EQ(tw.log().count("Marker"), 3);
}

TEST(destroy, WithoutAnExploderTheReferenceStaysEmpty) {
    eng::test::TestWorld tw;
    auto& prop = tw.object("Marker").addComponent<destroy>();
    tw.step();
    EXPECT_FALSE(prop.explode);
}

}  // namespace
}  // namespace prowl
