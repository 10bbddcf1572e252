/*
 * Steps a wired-up loading screen frame by frame to find the exact frame at which it swaps its
 * loading text for the tap button, then triggers the scene change by hand and reads the result
 * from a scene recorder.
 */
#include "menus/loading.h"

#include "tests/menus/SceneRecorder.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

TEST(loadingTest, ContinueButtonAppearsOnThe496thFrameAndOpensScene4) {
    eng::test::TestWorld tw;
    test::SceneRecorder scenes(tw.world());
    auto& bar = tw.object("Bar").addComponent<eng::Image>();
    bar.setFillAmount(0);
    auto& button = tw.object("TapButton");
    auto& loadingText = tw.object("LoadingText").addComponent<eng::Text>();
    auto& tapText = tw.object("TapText").addComponent<eng::Text>();
    auto& screen = tw.object("Screen").addComponent<loading>();
    screen.im = &bar;
    screen.tapbtn = &button;
    screen.loadingtxt = &loadingText;
    screen.taptxt = &tapText;

    // Checking after 495 steps and again after one more pins the swap to a single frame; an
    // earlier or a later one fails.
    tw.step(495);
    EXPECT_FALSE(button.activeSelf());
    EXPECT_TRUE(loadingText.gameObject().activeSelf());
    EXPECT_FALSE(tapText.gameObject().activeSelf());
    tw.step();
    EXPECT_TRUE(button.activeSelf());
    EXPECT_FALSE(loadingText.gameObject().activeSelf());
    EXPECT_TRUE(tapText.gameObject().activeSelf());

    screen.runscene();
    tw.step();
    // Comparing the whole list also rules out a second load.
    EXPECT_EQ(scenes.loaded, std::vector<std::string>{test::kBuildList[4]});
}

}  // namespace
}  // namespace prowl
