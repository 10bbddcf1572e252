/*
 * Wires two buttons to one panel through by-name bindings with a text argument, and clicks them to
 * see the panel hide and show.
 */
#include <gtest/gtest.h>

#include "engine/ui/UI.h"
#include "tests/support/TestWorld.h"

namespace eng {
namespace {

TEST(ButtonTest, SetActiveBindingShowsAndHidesItsTargetObject) {
    test::TestWorld tw;
    GameObject& panel = tw.object("Panel");
    GameObject& open = tw.object("Open");
    GameObject& close = tw.object("Close");
    auto bind = [&](GameObject& o, const char* arg) {
        ButtonBinding b;
        b.target = Ref<GameObject>(&panel);
        b.method = kSetActiveMethod;
        b.argType = ArgType::Bool;
        b.arg = arg;
        o.addComponent<Button>().onClick.push_back(b);
    };
    bind(open, "true");
    bind(close, "false");
    tw.step();
    // Closing comes first, so the click on open has a hidden panel to bring back.
    ui::click(close);
    EXPECT_FALSE(panel.activeSelf());
    ui::click(open);
    EXPECT_TRUE(panel.activeSelf());
}

}  // namespace
}  // namespace eng
