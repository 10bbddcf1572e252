/*
 * Checks that the first FirstScript becomes the static instance as soon as it is added, before any
 * step, and that its object outlives a load that brings in an empty scene, while the later copy's
 * object is gone.
 */
#include "menus/FirstScript.h"

#include "tests/menus/SceneRecorder.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

TEST(FirstScriptTest, FirstInstanceSurvivesLoadsAndLaterCopiesDoNot) {
    eng::test::TestWorld tw;
    test::SceneRecorder scenes(tw.world());
    auto& first = tw.object("First").addComponent<FirstScript>();
    tw.object("Copy").addComponent<FirstScript>();
    EXPECT_EQ(FirstScript::instance.get(), &first);

    tw.world().loadScene("Sample");
    tw.step();
    ASSERT_EQ(scenes.loaded.size(), 1u);
    EXPECT_NE(eng::find("First"), nullptr);
    EXPECT_EQ(eng::find("Copy"), nullptr);
    EXPECT_EQ(FirstScript::instance.get(), &first);
}

}  // namespace
}  // namespace prowl
