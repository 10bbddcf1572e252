// Keyboard focus, Escape's back control and the prompts; what the fight view reads from a
// world; which objects hide the animal from the camera.

#include <gtest/gtest.h>

#include "app/desktop/FightView.h"
#include "app/desktop/FocusNav.h"
#include "app/desktop/Occluders.h"
#include "engine/components/Camera.h"
#include "engine/components/Rendering.h"
#include "level/StatusC.h"
#include "tests/support/TestWorld.h"

namespace {

using desk::NavMove;

// Builds small canvases for the focus and back-control tests. The functions under test read items,
// not the world, so layout() has to run again after each change to the controls.
class Focus : public ::testing::Test {
protected:
    eng::test::TestWorld tw;
    eng::GameObject* cv = nullptr;
    std::vector<desk::UiItem> items;

    void SetUp() override {
        cv = &tw.object("Canvas");
        cv->addComponent<eng::Canvas>();
    }
    // With anchor and pivot at zero, position and size read as a plain rectangle measured from the
    // parent's top left corner, with y growing downwards.
    eng::GameObject& element(const std::string& name, eng::GameObject& parent, eng::Vec2 pos, eng::Vec2 size) {
        auto& o = tw.object(name);
        o.transform().setParent(&parent.transform());
        auto& r = o.addComponent<eng::UIRect>();
        r.anchor = {0, 0};
        r.pivot = {0, 0};
        r.position = pos;
        r.size = size;
        o.addComponent<eng::Image>();
        return o;
    }
    // Adds one binding per method name, in order. An empty list gives a button without bindings,
    // to which a test can add its own.
    eng::Button& button(const std::string& name, eng::GameObject& parent, eng::Vec2 pos,
                        std::vector<std::string> methods = {"go"}) {
        auto& b = element(name, parent, pos, {100, 50}).addComponent<eng::Button>();
        for (const std::string& m : methods) {
            eng::ButtonBinding bind;
            bind.method = m;
            b.onClick.push_back(bind);
        }
        return b;
    }
    void layout() { desk::collectUi(tw.world(), desk::fitCanvas(1280, 720), items); }
    // Gives an empty string when nothing has the focus, so a comparison fails cleanly instead of
    // following a null pointer.
    std::string focusedName(const desk::FocusNav& nav) {
        eng::GameObject* f = nav.focused(items);
        return f ? f->name() : "";
    }
};

TEST_F(Focus, TabGoesInReadingOrderAndArrowsGoToTheNearestControlThatWay) {
    // A 2x2 grid, created out of order, plus a button hidden under a panel and a dim one.
    button("BR", *cv, {400, 300});
    button("TL", *cv, {100, 100});
    button("BL", *cv, {100, 310});  // a little lower than BR: still the same row
    button("TR", *cv, {400, 100});
    button("Dim", *cv, {700, 100}).interactable = false;
    button("Covered", *cv, {700, 300});
    // Covers x 650 to 950 and y 250 to 450, which takes in the whole of the button at 700, 300. It
    // is created after that button and so lies over it.
    element("Panel", *cv, {650, 250}, {300, 200});
    layout();

    std::vector<std::string> order;
    for (const desk::Focusable& f : desk::focusables(items)) order.push_back(f.control->name());
    // BL at y 310 and BR at y 300 count as one row, so x decides and BL comes first. Sorting by y
    // alone would put BR ahead. The dim and the covered button are missing.
    EXPECT_EQ(order, (std::vector<std::string>{"TL", "TR", "BL", "BR"}));

    desk::FocusNav nav;
    eng::Rect ring;
    // No ring is shown until the focus has been moved.
    EXPECT_FALSE(nav.ring(items, ring));
    nav.move(items, NavMove::Previous);  // nothing focused: Shift+Tab starts at the end
    EXPECT_EQ(focusedName(nav), "BR");
    nav.move(items, NavMove::Next);  // and wraps
    EXPECT_EQ(focusedName(nav), "TL");
    EXPECT_TRUE(nav.ring(items, ring));

    struct Step {
        NavMove move;
        const char* to;
    };
    // The walk starts from TL. The two kinds of move differ at the end: Next from TR goes on to
    // BL, the start of the next row, where Down went to BR.
    const Step steps[] = {{NavMove::Right, "TR"}, {NavMove::Right, "TR"},  // nothing further right
                          {NavMove::Down, "BR"},  {NavMove::Left, "BL"},  {NavMove::Up, "TL"},
                          {NavMove::Next, "TR"},  {NavMove::Next, "BL"}};
    for (const Step& s : steps) {
        nav.move(items, s.move);
        EXPECT_EQ(focusedName(nav), s.to) << "after move " << static_cast<int>(s.move);
    }
    // Only the ring goes; the focus stays where it was, on BL.
    nav.hideRing();
    EXPECT_FALSE(nav.ring(items, ring));
    EXPECT_EQ(focusedName(nav), "BL");
}

TEST_F(Focus, EnterPressesTheFocusedOrTheOnlyControl) {
    auto& only = button("Continue", *cv, {100, 100});
    layout();
    desk::FocusNav nav;
    // Nothing has been focused yet, but with a single control there is no doubt about what Enter
    // means.
    EXPECT_EQ(nav.pressTarget(items), &only.gameObject());

    button("Other", *cv, {300, 100});
    layout();
    // A new FocusNav, so that nothing carries over from the press above.
    desk::FocusNav fresh;
    EXPECT_EQ(fresh.pressTarget(items), nullptr);  // two controls: the first takes the focus
    EXPECT_EQ(focusedName(fresh), "Continue");
    // The same call now returns a target, because the one before it put the focus on Continue.
    EXPECT_EQ(fresh.pressTarget(items), &only.gameObject());
}

// The canvas gains one panel after another while the earlier controls stay active, so each step
// shows which control wins over those already there.
TEST_F(Focus, EscapePressesThePanelsOwnBackControlElseThePause) {
    button("Pause", *cv, {20, 20}, {"exit"});
    layout();
    EXPECT_EQ(desk::backControl(items)->name(), "Pause");

    // A panel: restart also resumes, but only the plain resume backs out.
    auto& panel = element("PausePanel", *cv, {400, 200}, {400, 300});
    // Restart is higher up and also calls Resume, so picking the first button, or the first that
    // resumes, would start the level again.
    button("Restart", panel, {50, 20}, {"Resume", "Restart"});
    button("Resume", panel, {50, 100}, {"Resume"});
    layout();
    EXPECT_EQ(desk::backControl(items)->name(), "Resume");

    // A button that hides its own panel is that panel's close, whatever its other calls.
    auto& tips = element("Tips", *cv, {100, 400}, {300, 200});
    auto& close = button("Close", tips, {10, 10}, {});
    eng::ButtonBinding hide;
    // The binding amounts to calling SetActive(false) on the panel the button sits in. The target
    // is what ties it to that panel, and the argument is carried as text along with its type.
    hide.method = eng::kSetActiveMethod;
    hide.target = &tips;
    hide.argType = eng::ArgType::Bool;
    hide.arg = "false";
    close.onClick.push_back(hide);
    layout();
    // Close wins although the pause panel and its Resume button are still active.
    EXPECT_EQ(desk::backControl(items)->name(), "Close");

    tips.setActive(false);
    panel.setActive(false);
    // Play is left as the only active button. It leads onwards and not back, so the answer has to
    // be null rather than whatever control remains.
    button("Play", *cv, {600, 600}, {"play"});
    cv->transform().find("Pause")->gameObject().setActive(false);
    layout();
    EXPECT_EQ(desk::backControl(items), nullptr);
}

TEST(DesktopWords, TouchPromptsReadAsTheDesktopsAndVideoRewardsAreKnown) {
    EXPECT_EQ(desk::desktopPrompt("Tap to continue"), "Press Enter or click to continue");
    // Text that is not a touch prompt comes back unchanged.
    EXPECT_EQ(desk::desktopPrompt("Mission 1"), "Mission 1");
    eng::Button b;
    eng::ButtonBinding bind;
    for (const char* m : {"ifVideoWatched", "WatchVideoForReviveAndReward"}) {
        bind.method = m;
        // Replaces the whole list, so each method name is judged alone.
        b.onClick = {bind};
        EXPECT_TRUE(desk::paysUnwatchedVideo(b)) << m;
    }
    bind.method = "AddCoin";  // asks the host, whose video the overlay shows anyway
    b.onClick = {bind};
    EXPECT_FALSE(desk::paysUnwatchedVideo(b));
}

// The player stands at the origin and the unturned camera 6 behind it, looking along +z, so a
// positive x shows on the right of the picture. The screen size matches the one frame() passes to
// the view.
class Fight : public ::testing::Test {
protected:
    eng::test::TestWorld tw;
    eng::GameObject* player = nullptr;
    std::vector<desk::UiItem> none;

    void SetUp() override {
        auto& cam = tw.object("Camera", {0, 2, -6});
        cam.setTag("MainCamera");
        cam.addComponent<eng::Camera>();
        eng::screen::setSize(1280, 720);
        player = &creature("Player", "Player", {0, 0, 0});
        tw.step();
    }
    eng::GameObject& creature(const std::string& name, const std::string& tag, eng::Vec3 at) {
        auto& o = tw.object(name, at);
        o.setTag(tag);
        o.addComponent<prowl::StatusC>();
        return o;
    }
    // Steps the world first, so that the view reads its current state. A dt of 0 keeps the effects
    // from fading, which lets a test read them at full strength.
    void frame(desk::FightView& v, float dt = 0.05f) {
        tw.step();
        v.update(tw.world(), none, 1280, 720, 1, dt);
    }
};

TEST_F(Fight, NearbyCreaturesAreMarkedByThreatAndAHitFlashesAndPointsAtTheAttacker) {
    creature("Wolf", "Enemy", {6, 0, 4});
    creature("Pup", "Ally", {-2, 0, 3});
    creature("Goat", "innocent", {1, 0, 8});
    // In front of the camera like the others, but at 60 units too far away to be marked.
    creature("FarWolf", "Enemy", {0, 0, 60});
    creature("Behind", "Enemy", {0, 0, -12});  // behind the camera: no marker on screen
    desk::FightView v;
    frame(v);
    std::map<desk::FightView::Kind, int> kinds;
    for (const auto& m : v.markers()) ++kinds[m.kind];
    EXPECT_EQ(kinds[desk::FightView::Kind::Enemy], 1);
    EXPECT_EQ(kinds[desk::FightView::Kind::Companion], 1);
    EXPECT_EQ(kinds[desk::FightView::Kind::Wildlife], 1);
    // Three markers for five creatures: the far one, the one behind the camera and the player
    // itself have none.
    EXPECT_EQ(v.markers().size(), 3u);
    EXPECT_EQ(v.flash(), 0);

    // Hurt: the flash starts full, the cue points right, where the wolf shows on screen.
    for (const auto& m : v.markers()) {
        if (m.kind == desk::FightView::Kind::Enemy) {
            EXPECT_GT(m.at.x, 640);
        }
    }
    // Lowering the health is all the test does; the view has to notice the loss by itself in the
    // next update.
    player->getComponent<prowl::StatusC>()->health -= 10;
    frame(v, 0);
    EXPECT_FLOAT_EQ(v.flash(), 1);
    EXPECT_FLOAT_EQ(v.cue(), 1);
    // The wolf is 6 to the right of the player and 4 ahead, an angle of atan2(6, 4), about 0.98
    // radians, near the middle of the allowed range. Positive angles point right.
    EXPECT_GT(v.cueAngle(), 0.5f);
    EXPECT_LT(v.cueAngle(), 1.5f);

    // The view turned a quarter right, from the other side: the wolf shows on the left of
    // the picture, and so does the cue.
    auto* cam = eng::Camera::main();
    cam->transform().setPosition({-8, 2, 0});
    // The camera now looks along +x, which puts +z, and with it the wolf, on the left.
    cam->transform().setRotation(eng::Quat::euler(0, 90, 0));
    player->getComponent<prowl::StatusC>()->health -= 10;
    frame(v, 0);
    // Without this flag the loop would pass just as well if the wolf had no marker at all.
    bool wolfSeen = false;
    for (const auto& m : v.markers())
        if (m.kind == desk::FightView::Kind::Enemy) {
            wolfSeen = true;
            EXPECT_EQ(m.at.x < 640, v.cueAngle() < 0) << m.at.x << " " << v.cueAngle();
        }
    EXPECT_TRUE(wolfSeen);
    // 40 frames of 0.05 make 2 seconds, by which time both effects must have reached exactly zero.
    for (int i = 0; i < 40; ++i) frame(v);
    EXPECT_EQ(v.flash(), 0);
    EXPECT_EQ(v.cue(), 0);

    // Poison with nobody near: a flash and no cue.
    for (const char* n : {"Wolf", "Behind"}) tw.world().find(n)->setActive(false);
    player->getComponent<prowl::StatusC>()->health -= 10;
    frame(v, 0);
    EXPECT_FLOAT_EQ(v.flash(), 1);
    EXPECT_EQ(v.cue(), 0);
}

TEST(Occluders, WhatCrossesTheLineOfSightFadesButNotTheAnimalOrWhatStandsAside) {
    eng::test::TestWorld tw;
    // Puts a single part on an object, with size and rotation in the part itself, so the search
    // has to take the part's own rotation into account.
    auto shape = [&](const std::string& name, eng::Vec3 at, eng::Vec3 size, eng::Vec3 rot = {}) -> eng::GameObject& {
        auto& o = tw.object(name, at);
        eng::ShapePart p;
        p.size = size;
        p.rotation = rot;
        o.addComponent<eng::PrimitiveShape>().parts = {p};
        return o;
    };
    auto& animal = shape("Animal", {0, 0.5f, 0}, {1, 1, 2});
    shape("Claw", {0, 0.5f, 0.8f}, {0.2f, 0.2f, 0.2f}).transform().setParent(&animal.transform());
    shape("Stump", {0, 1, -3}, {1, 2, 1});
    shape("Rock", {3, 1, -3}, {1, 2, 1});                   // beside the line
    shape("Ground", {0, -0.5f, 0}, {100, 1, 100});          // under it
    // The quarter turn lays its 6 units along x, from -3 to 3 at z -2. The line of sight is about
    // 1.07 high there, and the fence reaches from 0 to 2.
    shape("Fence", {0, 1, -2}, {0.2f, 2, 6}, {0, 90, 0});   // turned across it
    shape("Pebble", {0, 0.5f, -0.2f}, {0.1f, 0.1f, 0.1f});  // within the margin at the animal
    tw.step();
    // The line falls from 2 to 0.6 over 6 units and is 1.3 high at the stump. It also enters the
    // animal's own box, at z -1 and about 0.83 high, so the animal has to be passed in to be left
    // out.
    auto hidden = desk::findOccluders(tw.world(), {0, 2, -6}, {0, 0.6f, 0}, &animal);
    std::set<std::string> names;
    // Names in a set, so the order in which the objects are found does not matter.
    for (const eng::GameObject* o : hidden) names.insert(o->name());
    EXPECT_EQ(names, (std::set<std::string>{"Stump", "Fence"}));

    // The box reaches from -0.5 to 0.5 on each axis, so a height of 0.6 misses it by 0.1. The last
    // case has no length at all, and a point inside still counts as crossing.
    EXPECT_TRUE(desk::segmentCrossesUnitBox({-2, 0, 0}, {2, 0, 0}));
    EXPECT_FALSE(desk::segmentCrossesUnitBox({-2, 0.6f, 0}, {2, 0.6f, 0}));
    EXPECT_FALSE(desk::segmentCrossesUnitBox({-2, 0, 0}, {-0.6f, 0, 0}));  // stops short
    EXPECT_TRUE(desk::segmentCrossesUnitBox({0, 0, 0}, {0, 0, 0}));        // inside
}

}  // namespace
