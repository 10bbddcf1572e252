// Where UI elements land in the window and which control a pointer reaches.

#include <gtest/gtest.h>

#include "app/desktop/UiLayout.h"
#include "engine/ui/TouchControl.h"
#include "tests/support/TestWorld.h"

namespace {

using desk::CanvasFit;
using eng::Rect;

struct FitCase {
    int w, h;
    float scale, canvasW, canvasH;
};

TEST(UiLayout, CanvasKeepsReferenceHeightOrWidthAndWidensTheOtherSide) {
    const FitCase cases[] = {
        {1280, 720, 1, 1280, 720},     // the reference size
        {2560, 1440, 2, 1280, 720},    // same shape, twice the pixels
        {1920, 720, 1, 1920, 720},     // wider: more canvas to the sides
        {1280, 1024, 1, 1280, 1024},   // taller: more canvas above and below
        {640, 720, 0.5f, 1280, 1440},  // narrow: width decides the scale
    };
    for (const FitCase& c : cases) {
        CanvasFit f = desk::fitCanvas(c.w, c.h);
        EXPECT_FLOAT_EQ(f.scale, c.scale) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(f.width, c.canvasW) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(f.height, c.canvasH) << c.w << "x" << c.h;
    }
}

class UiWorld : public ::testing::Test {
protected:
    eng::test::TestWorld tw;
    eng::GameObject& canvas(const std::string& name, int order = 0) {
        auto& o = tw.object(name);
        o.addComponent<eng::Canvas>().sortOrder = order;
        return o;
    }
    eng::GameObject& element(const std::string& name, eng::GameObject& parent, eng::Vec2 anchor, eng::Vec2 pos,
                             eng::Vec2 size, eng::Vec2 pivot = {0.5f, 0.5f}) {
        auto& o = tw.object(name);
        o.transform().setParent(&parent.transform());
        auto& r = o.addComponent<eng::UIRect>();
        r.anchor = anchor;
        r.position = pos;
        r.size = size;
        r.pivot = pivot;
        return o;
    }
};

TEST_F(UiWorld, AnchoredElementsFollowTheirEdgeAndParent) {
    auto& cv = canvas("Canvas");
    // Bottom-right corner button, and a label centred inside it.
    auto& btn = element("Attack", cv, {1, 1}, {-110, -110}, {130, 130});
    auto& label = element("Label", btn, {0.5f, 0.5f}, {0, 0}, {100, 20});
    const auto& br = *btn.getComponent<eng::UIRect>();
    const auto& lr = *label.getComponent<eng::UIRect>();

    CanvasFit wide = desk::fitCanvas(1920, 720);
    EXPECT_EQ(desk::windowRect(br, wide), (Rect{1920 - 110 - 65, 720 - 110 - 65, 130, 130}));
    CanvasFit big = desk::fitCanvas(2560, 1440);
    EXPECT_EQ(desk::windowRect(br, big), (Rect{2 * (1280 - 175), 2 * (720 - 175), 260, 260}));
    EXPECT_EQ(desk::windowRect(lr, big), (Rect{2 * (1280 - 110 - 50), 2 * (720 - 110 - 10), 200, 40}));
}

TEST_F(UiWorld, FullScreenContainersFillTheWindowSoTheirCornersReachItsEdges) {
    // As the scenes write it: the canvas and the HUD in it both 1280x720, centred.
    auto& cv = canvas("Canvas");
    auto& cr = cv.addComponent<eng::UIRect>();
    cr.size = {1280, 720};
    auto& hud = element("HUD", cv, {0.5f, 0.5f}, {0, 0}, {1280, 720});
    auto& corner = element("Attack", hud, {1, 1}, {-110, -110}, {130, 130});
    auto& panel = element("Panel", hud, {0.5f, 0.5f}, {0, 0}, {1280, 700});  // not full-size: stays centred
    const auto& r = *corner.getComponent<eng::UIRect>();
    for (auto [w, h] : {std::pair{1920, 720}, {1024, 768}, {640, 360}}) {
        CanvasFit f = desk::fitCanvas(w, h);
        Rect got = desk::windowRect(r, f);
        EXPECT_NEAR(got.x + got.width + 45 * f.scale, static_cast<float>(w), 0.01f) << w << "x" << h;
        EXPECT_NEAR(got.y + got.height + 45 * f.scale, static_cast<float>(h), 0.01f) << w << "x" << h;
    }
    EXPECT_TRUE(desk::fillsParent(*hud.getComponent<eng::UIRect>()));
    EXPECT_FALSE(desk::fillsParent(*panel.getComponent<eng::UIRect>()));
}

TEST_F(UiWorld, TopmostRaycastTargetTakesThePointerAndBubblesToItsControl) {
    auto& back = canvas("Back", 0);
    auto& front = canvas("Front", 5);
    // Created front first: sort order, not creation order, decides what is on top.
    auto& cover = element("Cover", front, {0.5f, 0.5f}, {300, 0}, {200, 200});
    cover.addComponent<eng::Image>();
    auto& seeThrough = element("Hint", front, {0.5f, 0.5f}, {0, 0}, {400, 400});
    seeThrough.addComponent<eng::Image>().raycastTarget = false;
    auto& btn = element("Play", back, {0.5f, 0.5f}, {0, 0}, {200, 100});
    btn.addComponent<eng::Image>();
    btn.addComponent<eng::Button>();
    auto& label = element("PlayLabel", btn, {0.5f, 0.5f}, {0, 0}, {180, 80});
    label.addComponent<eng::Image>();
    auto& hidden = element("Hidden", front, {0.5f, 0.5f}, {0, 0}, {50, 50});
    hidden.addComponent<eng::Image>();
    hidden.setActive(false);
    auto& stick = element("Up", back, {0, 1}, {100, -100}, {80, 80});
    stick.addComponent<eng::Image>();
    stick.addComponent<eng::TouchControl>().axis = "Vertical";
    auto& arrow = element("UpArrow", stick, {0.5f, 0.5f}, {0, 0}, {40, 40});
    arrow.addComponent<eng::Text>().text = "^";
    arrow.addComponent<eng::Image>();

    std::vector<desk::UiItem> items;
    desk::collectUi(tw.world(), desk::fitCanvas(1280, 720), items);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front().object, &btn);  // back canvas drawn first

    // Centre: the see-through hint and the hidden element do not catch it; the label does,
    // and the press belongs to the button above it.
    eng::GameObject* hit = desk::hitTest(items, {640, 360});
    ASSERT_EQ(hit, &label);
    EXPECT_EQ(desk::pointerTarget(hit), &btn);
    EXPECT_EQ(desk::buttonAbove(hit), btn.getComponent<eng::Button>());
    EXPECT_EQ(desk::hitTest(items, {940, 360}), &cover);
    EXPECT_EQ(desk::buttonAbove(&cover), nullptr);
    EXPECT_EQ(desk::hitTest(items, {20, 20}), nullptr);
    // A touch control's arrow passes the press to the control.
    EXPECT_EQ(desk::pointerTarget(desk::hitTest(items, {100, 620})), &stick);
}

}  // namespace
