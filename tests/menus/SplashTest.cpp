/*
 * Checks that Splash loads Sample once, about twelve seconds after its start, and that a tap
 * through gotoscene1() neither brings the load forward nor adds another.
 */
#include "menus/Splash.h"

#include "tests/menus/SceneRecorder.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

TEST(SplashTest, LoadsSampleTwelveSecondsAfterStartEvenWhenTapped) {
    eng::test::TestWorld tw;
    test::SceneRecorder scenes(tw.world());
    auto& splash = tw.object("Splash").addComponent<Splash>();
    tw.step();
    splash.gotoscene1();
    tw.stepSeconds(11.9f);
    EXPECT_TRUE(scenes.loaded.empty());
    tw.stepSeconds(0.2f);
    EXPECT_EQ(scenes.loaded, std::vector<std::string>{"Sample"});
}

}  // namespace
}  // namespace prowl
