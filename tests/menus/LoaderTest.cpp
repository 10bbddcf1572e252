/*
 * Runs the loading screen in simulated time and checks what it shows and where it leads. A Loader
 * fills its bar at the given speed, writes the percentage into the text under the bar, rotates the
 * tips and, once the bar is full, loads either the tutorial or the main menu. LoaderScreen wires
 * these objects, and SceneRecorder notes the scene that was asked for. Preferences and the host
 * are set up before the screen, since creating the Loader already calls the host.
 */
#include "menus/Loader.h"

#include <set>

#include "engine/host/HostActivity.h"
#include "engine/store/Stores.h"
#include "level/Keys.h"
#include "tests/menus/SceneRecorder.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

// A loader screen: a bar with its percentage text as a child, and a tip text.
struct LoaderScreen {
    Loader* loader = nullptr;
    eng::Image* bar = nullptr;
    eng::Text* percent = nullptr;
    eng::Text* tip = nullptr;

    explicit LoaderScreen(eng::test::TestWorld& tw, bool useTutorial = false, float speed = 0.2f,
                          std::vector<std::string> tips = {"tip a", "tip b", "tip c"}) {
        auto& barObj = tw.object("Bar");
        bar = &barObj.addComponent<eng::Image>();
        bar->setFillAmount(0);
        auto& percentObj = tw.object("Percent");
        // The loader is handed the bar but not this text, so the parent link is its only
        // connection to the percentage in this scene.
        percentObj.transform().setParent(&barObj.transform());
        percent = &percentObj.addComponent<eng::Text>();
        tip = &tw.object("Tip").addComponent<eng::Text>();
        loader = &tw.object("Loader").addComponent<Loader>();
        loader->fillImage = bar;
        loader->txtTip = tip;
        loader->UseTutorial = useTutorial;
        loader->speed = speed;
        loader->tips = std::move(tips);
    }
};

TEST(LoaderTest, ChoosesTheTutorialOnlyWhenAskedAndNotYetDone) {
    struct Case {
        bool useTutorial;
        int tutorialFlag;  // -1: absent
        const char* expected;
    };
    // Only a stored 1 counts as done: 2 still leads to the tutorial, just like 0 or an absent
    // flag.
    const Case cases[] = {
        {false, -1, "MainMenu"}, {false, 0, "MainMenu"}, {true, -1, "Tutorial"},
        {true, 0, "Tutorial"},   {true, 2, "Tutorial"},  {true, 1, "MainMenu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "UseTutorial " << c.useTutorial << ", Tutorial " << c.tutorialFlag);
        eng::test::TestWorld tw;
        test::SceneRecorder scenes(tw.world());
        if (c.tutorialFlag >= 0) eng::prefs().setInt(keys::Tutorial, c.tutorialFlag);
        LoaderScreen screen(tw, c.useTutorial);
        // At a speed of 0.2 per second the bar needs 5 s, so 6 s leaves time for the load as well.
        tw.stepSeconds(6.f);
        EXPECT_EQ(scenes.loaded, std::vector<std::string>{c.expected});
    }
}

TEST(LoaderTest, BarCountsToHundredAndTheSceneWaitsUntilItIsFull) {
    eng::test::TestWorld tw;
    test::SceneRecorder scenes(tw.world());
    LoaderScreen screen(tw);
    std::vector<std::string> shown;
    float lastFill = 0;
    int frames = 0;
    // Checking the recorder first ends the loop before the bar and text are read again, because
    // the load replaces the scene they belong to. The frame limit stops a loader that never
    // finishes.
    while (scenes.loaded.empty() && frames < 1000) {
        // Read before the step, so after the loop this is the fill with which the loading frame
        // began.
        lastFill = screen.bar->fillAmount();
        if (shown.empty() || shown.back() != screen.percent->text) shown.push_back(screen.percent->text);
        tw.step();
        ++frames;
    }
    ASSERT_EQ(scenes.loaded, std::vector<std::string>{"MainMenu"});
    EXPECT_GE(lastFill, 1.f);
    EXPECT_GE(tw.world().time().time, 5.0);
    // "" before the first frame, then every percentage from 0 to 100 in order.
    ASSERT_EQ(shown.size(), 102u);
    // A frame adds 0.2 / 60, a third of a percent, so no percentage is skipped. Entry 0 is the
    // empty text, which puts percentage p at index p + 1.
    for (int p = 0; p <= 100; ++p) EXPECT_EQ(shown[static_cast<size_t>(p) + 1], std::to_string(p) + "%");
}

TEST(LoaderTest, AsksTheHostForItsChannelWhenCreated) {
    eng::test::TestWorld tw;
    auto host = std::make_unique<eng::SimulatedHost>(eng::SimulatedHost::Config{.channel = "Vivo"});
    // The raw pointer is taken before ownership moves to setHost, so the test can still read the
    // recorded calls.
    auto* sim = host.get();
    eng::setHost(std::move(host));
    LoaderScreen screen(tw);
    ASSERT_EQ(sim->calls().size(), 1u);
    EXPECT_EQ(sim->calls()[0].method, "Version");
    tw.step(2);
    EXPECT_EQ(eng::prefs().getString(keys::VersionNum), "Vivo");
}

TEST(LoaderTest, TipsRotateEveryThreeSecondsAndNoTipsStillLoads) {
    {
        eng::test::TestWorld tw;
        LoaderScreen screen(tw, false, 0.f);  // a bar that never fills keeps the screen up
        const std::set<std::string> all = {"tip a", "tip b", "tip c"};
        std::set<std::string> seen;
        for (int i = 0; i < 12; ++i) {
            tw.step();
            EXPECT_TRUE(all.count(screen.tip->text)) << screen.tip->text;
            seen.insert(screen.tip->text);
            tw.stepSeconds(3.f);
        }
        // Two different tips in twelve samples are enough, so the test does not depend on the
        // order in which they come.
        EXPECT_GE(seen.size(), 2u);
    }
    {
        eng::test::TestWorld tw;
        test::SceneRecorder scenes(tw.world());
        LoaderScreen screen(tw, false, 0.2f, {});
        tw.step();
        EXPECT_EQ(screen.tip->text, "");
        tw.stepSeconds(6.f);
        EXPECT_EQ(scenes.loaded, std::vector<std::string>{"MainMenu"});
    }
}

}  // namespace
}  // namespace prowl
