/*
 * Tests hold-to-fill buttons and a snake's animator control through simulated pointer and key
 * input. The button tests press, step a number of frames and release, then compare the image fill
 * with 0.03 per frame and read static flags on the button classes. Those flags belong to the class
 * and not to one button, so the order of presses and releases within a test matters. The snake
 * test builds rigs with different layer counts from JSON.
 */
#include <gtest/gtest.h>

#include "engine/components/Animator.h"
#include "engine/ui/UI.h"
#include "player/Pick.h"
#include "player/SnakeControlScript.h"
#include "player/eat.h"
#include "survival/eatgameplay.h"
#include "tests/support/TestWorld.h"

#include <nlohmann/json.hpp>

namespace prowl::test {
namespace {

// Puts an image and the button under test on one object. Members are initialised in declaration
// order, so obj must stay before im and button, which are both added to it.
template <class B>
struct Gauge {
    eng::GameObject& obj;
    eng::Image& im;
    B& button;
    explicit Gauge(eng::test::TestWorld& tw)
        : obj(tw.object("Button")), im(obj.addComponent<eng::Image>()), button(obj.addComponent<B>()) {
        // The fill must start at 0, since the tests derive their expected values from the number
        // of steps alone.
        im.setFillAmount(0);
        button.im = &im;
    }
};

TEST(eat, TapLeavesAPartialFillThatTheNextHoldContinues) {
    eng::test::TestWorld tw;
    Gauge<eat> g(tw);
    eng::ui::pointerDown(g.obj);
    tw.step(10);
    eng::ui::pointerUp(g.obj);
    tw.step();
    EXPECT_FALSE(eat::press);
    EXPECT_FALSE(eatgameplay::end);
    // Ten steps at 0.03 each; the release keeps this amount rather than clearing it.
    EXPECT_NEAR(g.im.fillAmount(), 0.3f, 1e-4f);

    eng::ui::pointerDown(g.obj);
    tw.step(13);  // 0.3 + 13 × 0.03 = 0.69: not yet
    EXPECT_TRUE(eat::press);
    tw.step();
    // The 14th step brings the fill to 0.72, which completes the hold and empties the gauge.
    EXPECT_TRUE(eatgameplay::end);
    EXPECT_FALSE(eat::press);
    EXPECT_FLOAT_EQ(g.im.fillAmount(), 0);
    // The release after a completed hold sets the flag again.
    eng::ui::pointerUp(g.obj);
    EXPECT_TRUE(eat::press);
}

TEST(Pick, CompletedHoldClearsThenReleaseRefills) {
    eng::test::TestWorld tw;
    Gauge<Pick> g(tw);
    eng::ui::pointerDown(g.obj);
    int frames = 0;
    // If the press had not set the flag, the loop would end at 0 frames and fail the lower bound;
    // the limit of 100 stops a hold that never completes.
    while (Pick::PickAnimal && frames < 100) {
        tw.step();
        ++frames;
    }
    EXPECT_GE(frames, 30);
    EXPECT_LE(frames, 31);
    EXPECT_FLOAT_EQ(g.im.fillAmount(), 0);
    eng::ui::pointerUp(g.obj);
    EXPECT_TRUE(Pick::PickAnimal);
    // The pointer is already up, yet the gauge fills on: 5 × 0.03 = 0.15.
    tw.step(5);
    EXPECT_NEAR(g.im.fillAmount(), 0.15f, 1e-4f);
}

class SnakeLayers : public ::testing::TestWithParam<int> {};

TEST_P(SnakeLayers, OnlyATwoLayerRigGetsItsSecondLayerForced) {
    eng::test::TestWorld tw;
    nlohmann::json def = {{"params", {{{"name", "Speed"}, {"type", "float"}}, {{"name", "Strike"}, {"type", "bool"}}}},
                          {"layers", nlohmann::json::array()}};
    // Layers all start at 0.25, so a weight forced to 1 is easy to tell from one left alone.
    for (int l = 0; l < GetParam(); ++l)
        def["layers"].push_back(
            {{"name", "L" + std::to_string(l)}, {"weight", 0.25}, {"states", {{{"name", "Idle"}}}}});
    std::string err;
    eng::GameObject& snake = tw.world().createInert("Snake");
    auto& anim = snake.addComponent<eng::Animator>();
    anim.controller = eng::StateMachineDef::fromJson(def, err);
    ASSERT_TRUE(anim.controller) << err;
    snake.addComponent<SnakeControlScript>();
    // Committed only after the controller and script are in place, so the script meets a finished
    // rig when it starts.
    tw.world().commit(snake);
    eng::keys().setAxis("Vertical", 0.7f);
    eng::keys().press("Strike");
    tw.step(3);
    // Layer 0 is not checked, so the one-layer case covers just the parameters and the absence of
    // a second layer.
    for (int l = 1; l < GetParam(); ++l)
        EXPECT_FLOAT_EQ(anim.getLayerWeight(l), GetParam() == 2 ? 1.f : 0.25f) << "layer " << l;
    EXPECT_FLOAT_EQ(anim.getFloat("Speed"), 0.7f);
    EXPECT_TRUE(anim.getBool("Strike"));
}

INSTANTIATE_TEST_SUITE_P(Snake, SnakeLayers, ::testing::Values(1, 2, 3));

}  // namespace
}  // namespace prowl::test
