/*
 * Checks how the map screen sells and opens its two maps. Safari opens freely; jungle costs 15000
 * points once, after which the Purchase flag lets the player in without paying, and a player who
 * is short gets the video panel instead. Either way in stores M1 or M2 and loads the same Level
 * scene. MapScreen steps the world in its constructor, so a score must be stored before it is
 * built.
 */
#include "menus/SceneSelection.h"

#include "engine/store/Stores.h"
#include "level/Keys.h"
#include "tests/menus/SceneRecorder.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

struct MapScreen {
    SceneSelection* screen = nullptr;
    eng::Text* score = nullptr;

    explicit MapScreen(eng::test::TestWorld& tw) {
        score = &tw.object("Score").addComponent<eng::Text>();
        auto& panel = tw.object("WatchVideo");
        // Starts hidden, so a visible panel later proves that jungle() opened it.
        panel.setActive(false);
        screen = &tw.object("Maps").addComponent<SceneSelection>();
        screen->scoretxt = score;
        screen->watchVideoPanel = &panel;
        screen->Lock = &tw.object("Lock");
        screen->price = &tw.object("Price");
        tw.step();
    }
};

int pref(const char* key) { return eng::prefs().getInt(key); }

TEST(SceneSelectionTest, JungleNeedsFifteenThousandPointsOnce) {
    {
        eng::test::TestWorld tw;
        test::SceneRecorder scenes(tw.world());
        // One point below the price: the panel opens and neither score nor purchase flag changes.
        eng::prefs().setInt(keys::Totalscore, 14999);
        MapScreen m(tw);
        EXPECT_EQ(m.score->text, "14999");
        m.screen->jungle();
        tw.step();
        EXPECT_TRUE(scenes.loaded.empty());
        EXPECT_TRUE(m.screen->watchVideoPanel->activeSelf());
        EXPECT_EQ(pref(keys::Totalscore), 14999);
        EXPECT_EQ(pref(keys::Purchase), 0);
    }
    eng::test::TestWorld tw;
    test::SceneRecorder scenes(tw.world());
    eng::prefs().setInt(keys::Totalscore, 15000);
    {
        MapScreen m(tw);
        m.screen->jungle();
        // Checked before the step, because that step carries out the load and replaces the scene
        // holding these objects.
        EXPECT_FALSE(m.screen->Lock->activeSelf());
        EXPECT_FALSE(m.screen->price->activeSelf());
        tw.step();
    }
    EXPECT_EQ(scenes.loaded, std::vector<std::string>{"Level"});
    EXPECT_EQ(pref(keys::Totalscore), 0);
    EXPECT_EQ(pref(keys::Purchase), 1);
    EXPECT_EQ(pref(keys::ScoreMinus), 1);
    EXPECT_EQ(eng::prefs().getString(keys::SceneSelection), "M2");

    // Bought: a later visit with no points goes in and takes nothing.
    eng::prefs().setString(keys::SceneSelection, "M1");
    // The load has emptied the scene, so a second visit needs a new screen. Its choice was set
    // back to M1 above to show that jungle() writes M2 again.
    MapScreen again(tw);
    again.screen->jungle();
    tw.step();
    EXPECT_EQ(scenes.loaded.size(), 2u);
    EXPECT_EQ(pref(keys::Totalscore), 0);
    EXPECT_EQ(eng::prefs().getString(keys::SceneSelection), "M2");
}

TEST(SceneSelectionTest, SafariIsAlwaysOpen) {
    eng::test::TestWorld tw;
    test::SceneRecorder scenes(tw.world());
    MapScreen m(tw);
    m.screen->safari();
    tw.step();
    EXPECT_EQ(scenes.loaded, std::vector<std::string>{"Level"});
    EXPECT_EQ(eng::prefs().getString(keys::SceneSelection), "M1");
    EXPECT_EQ(pref(keys::Totalscore), 0);
}

TEST(SceneSelectionTest, EveryVideoRewardCountsShowsAtOnceAndBuyingTakesOnlyThePrice) {
    eng::test::TestWorld tw;
    test::SceneRecorder scenes(tw.world());
    eng::prefs().setInt(keys::Totalscore, 13000);
    MapScreen m(tw);
    m.screen->jungle();
    ASSERT_TRUE(m.screen->watchVideoPanel->activeSelf());
    // A watched video adds 1000 and closes the panel: 13000 becomes 14000. The second call counts
    // too although the panel is already closed, which reaches exactly 15000.
    m.screen->ifVideoWatched();
    EXPECT_FALSE(m.screen->watchVideoPanel->activeSelf());
    EXPECT_EQ(m.score->text, "14000");
    m.screen->ifVideoWatched();
    EXPECT_EQ(pref(keys::Totalscore), 15000);
    EXPECT_EQ(m.score->text, "15000");

    m.screen->jungle();
    tw.step();
    EXPECT_EQ(scenes.loaded, std::vector<std::string>{"Level"});
    // The purchase takes 15000 and leaves 0, so the points from the videos are not deducted a
    // second time.
    EXPECT_EQ(pref(keys::Totalscore), 0);
}

}  // namespace
}  // namespace prowl
