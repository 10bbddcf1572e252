// The small platform components: Admanager, VelkGameView, NotEnoughView.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "platform/Admanager.h"
#include "platform/NotEnoughView.h"
#include "platform/VelkGameView.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

// Whichever instance comes first stays published; a later one gives way by removing its component,
// and the object that carried it lives on.
TEST(AdmanagerTest, ALaterInstanceRemovesItselfButNotItsObject) {
    eng::test::TestWorld tw;
    Admanager& first = tw.object("A").addComponent<Admanager>();
    eng::GameObject& b = tw.object("B");
    b.addComponent<Admanager>();
    tw.step();
    EXPECT_EQ(Admanager::Instance.get(), &first);
    EXPECT_EQ(b.getComponent<Admanager>(), nullptr);
    EXPECT_TRUE(b.isLive() && !b.isDestroyed());
}

TEST(VelkGameViewTest, PublishesTheAddTimesPanelOrLogsItsAbsence) {
    {
        eng::test::TestWorld tw;
        eng::GameObject& canvas = tw.object("Canvas");
        eng::GameObject& panel = tw.object("AddtimesPanel");
        // The panel is found as a child of Canvas; the second world has a Canvas without that
        // child, which gives the error case.
        panel.transform().setParent(&canvas.transform());
        tw.object("View").addComponent<VelkGameView>();
        tw.step();
        EXPECT_EQ(VelkGameView::Skill.get(), &panel);
    }
    eng::test::TestWorld tw;
    tw.object("Canvas");
    tw.object("View").addComponent<VelkGameView>();
    tw.step();
    // Skill is static and was set in the first world, so this also shows that no panel from an
    // earlier world is left visible through it.
    EXPECT_FALSE(VelkGameView::Skill);
    EXPECT_TRUE(tw.log().contains(eng::LogLevel::Error, "AddtimesPanel"));
}

TEST(NotEnoughViewTest, NoticeRemovesItselfAfterOneSecond) {
    eng::test::TestWorld tw;
    eng::GameObject& notice = tw.object("Notice");
    notice.addComponent<NotEnoughView>();
    // The Ref reads as false once its object is destroyed, so it can still be tested when the
    // plain reference no longer may be used.
    eng::Ref<eng::GameObject> ref(&notice);
    tw.stepSeconds(0.9f);
    EXPECT_TRUE(ref);
    // 0.9 + 0.2 = 1.1 s, just past the one-second life.
    tw.stepSeconds(0.2f);
    EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace prowl
