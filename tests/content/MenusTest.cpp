// The menu scenes as a player meets them: boot, loaders, main menu, map selection, skin shop
// and the way into a map, driven only by clicking the buttons the scenes carry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/Listener.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/data/SceneLoader.h"
#include "engine/store/Stores.h"
#include "engine/ui/UI.h"
#include "level/Keys.h"
#include "menus/RewardsTimer.h"
#include "menus/guimenu.h"
#include "tests/content/Layout.h"
#include "tests/support/ShippedContent.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::GameObject;

class MenusTest : public ::testing::Test {
protected:
    eng::test::TestWorld tw;
    // Every scene the game asked for, in order.
    std::vector<std::string> requested;

    void SetUp() override {
        ASSERT_TRUE(eng::test::installShippedContent(tw.world()));
        // The maps belong to the level content: the menus only have to ask for the right one.
        tw.world().setSceneLoader([this](eng::World& w, const std::string& name, std::string& error) {
            requested.push_back(name);
            if (name == "Safari" || name == "Jungle" || name == "Tutorial") {
                w.replaceScene(name, {});
                return true;
            }
            return eng::content().loadScene(w, name, error);
        });
    }

    // A warning or error on the way means a broken binding, sprite, reference or shop record.
    void TearDown() override {
        eng::Listener::setVolume(1.f);  // process-wide: a failed toggle must not mute later tests
        for (const eng::LogLine& l : tw.log().lines()) EXPECT_LT(l.level, eng::LogLevel::Warning) << l.text;
    }

    void open(const std::string& scene) {
        std::string err;
        ASSERT_TRUE(tw.world().loadSceneNow(scene, &err)) << err;
        tw.step();
    }

    const std::string& scene() { return tw.world().activeScene().name; }

    // Frames until `name` is the running scene and has had its first frame; fails after `seconds`.
    void waitFor(const std::string& name, float seconds) {
        for (float t = 0; t < seconds && scene() != name; t += tw.dt()) tw.step();
        ASSERT_EQ(scene(), name);
        tw.step();
    }

    static bool under(const GameObject& o, const std::string& panel) {
        for (const eng::Transform* t = &o.transform(); t; t = t->parent())
            if (t->gameObject().name() == panel) return true;
        return false;
    }

    // The one visible button whose bindings call `method` (with `arg`, when given), inside the
    // object named `panel` when given.
    GameObject* button(const std::string& method, const std::string& arg = "", const std::string& panel = "") {
        std::vector<GameObject*> hits;
        for (const auto& o : tw.world().objects()) {
            auto* b = o->isLive() && o->activeInHierarchy() ? o->getComponent<eng::Button>() : nullptr;
            if (!b || (!panel.empty() && !under(*o, panel))) continue;
            for (const eng::ButtonBinding& bind : b->onClick)
                if (bind.method == method && (arg.empty() || bind.arg == arg)) {
                    hits.push_back(o.get());
                    break;
                }
        }
        EXPECT_EQ(hits.size(), 1u) << "visible buttons calling " << method << "(" << arg << ") in " << scene();
        return hits.size() == 1 ? hits[0] : nullptr;
    }

    // Clicks that button and runs the frame (a scene it asks for opens at the frame's end).
    void press(const std::string& method, const std::string& arg = "", const std::string& panel = "") {
        GameObject* b = button(method, arg, panel);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(eng::ui::click(*b));
        tw.step();
    }

    bool shown(const std::string& name) {
        GameObject* o = eng::find(name);
        return o && o->activeInHierarchy();
    }

    std::string text(const std::string& name) {
        GameObject* o = eng::find(name);
        auto* t = o ? o->getComponent<eng::Text>() : nullptr;
        return t ? t->text : "<no text " + name + ">";
    }

    static int pref(const char* key) { return eng::prefs().getInt(key); }
    static int coins() { return eng::funds().balance(prowl::keys::Coins); }
};

TEST_F(MenusTest, BootToTheSafariMapThroughMenuAndShop) {
    eng::funds().add(prowl::keys::Coins, 3500);
    open("Splash");
    waitFor("Sample", 12.5f);
    ASSERT_NE(eng::find("FirstObject"), nullptr) << "the first object outlives the splash";
    waitFor("MainMenu", 6.f);
    EXPECT_NE(eng::find("FirstObject"), nullptr);
    EXPECT_NE(eng::find("AndroidObj"), nullptr) << "the loader's channel query made the bridge";
    // Channel "Other" shows no service button; the quit confirmation starts hidden.
    EXPECT_FALSE(shown("KeFu") || shown("YinSi") || shown("MoreGame") || shown("QuitMenu"));

    // Sound toggle: the two sprites exist in the manifest.
    GameObject* soundButton = eng::find("Sound");
    ASSERT_NE(soundButton, nullptr);
    auto* sound = soundButton->getComponent<eng::Image>();
    ASSERT_NE(sound, nullptr);
    press("triggerAudio");
    EXPECT_EQ(eng::Listener::volume(), 0.f);
    ASSERT_TRUE(sound->sprite);
    EXPECT_EQ(sound->sprite->name, "off");
    press("triggerAudio");
    EXPECT_EQ(eng::Listener::volume(), 1.f);
    EXPECT_EQ(sound->sprite->name, "on");

    // Quit: the exit button opens the confirmation, "no" brings the menu back, "yes" quits.
    bool quit = false;
    prowl::guimenu::onQuit = [&] { quit = true; };
    press("ExitGame");
    EXPECT_TRUE(shown("QuitMenu"));
    EXPECT_FALSE(shown("Mainmenu"));
    press("NoPress");
    EXPECT_FALSE(shown("QuitMenu"));
    EXPECT_TRUE(shown("Mainmenu"));
    press("ExitGame");
    press("YesPress");
    EXPECT_TRUE(quit);
    press("NoPress");

    // The jungle is locked at 0 points; the panel's video grants 1000.
    press("jungle");
    EXPECT_EQ(scene(), "MainMenu");
    EXPECT_TRUE(shown("AddtimesPanel"));
    press("watchVideo");
    EXPECT_FALSE(shown("AddtimesPanel"));
    EXPECT_EQ(pref(prowl::keys::Totalscore), 1000);

    press("safari");
    ASSERT_EQ(scene(), "Shop");
    EXPECT_EQ(eng::prefs().getString(prowl::keys::SceneSelection), "M1");
    tw.step();
    // First visit: the snake's first skin is owned and on show.
    EXPECT_EQ(pref("SnakeSkin0"), 1);
    EXPECT_TRUE(shown("SnakeSkin0"));
    EXPECT_TRUE(shown("Play"));
    EXPECT_FALSE(shown("Buy"));
    EXPECT_EQ(text("CoinText"), "3500");

    // Tapping the balance offers the coins video.
    EXPECT_TRUE(prowl::test::overlappingControls(*eng::find("Canvas")).empty())
        << ::testing::PrintToString(prowl::test::overlappingControls(*eng::find("Canvas")));
    press("getCoins");
    EXPECT_TRUE(shown("NotEnough"));
    press("NoWatchVideo", "", "NotEnough");
    EXPECT_FALSE(shown("NotEnough"));

    // Bear, skin 1 (3000): bought with 3500 coins.
    press("nexttextures");
    EXPECT_TRUE(shown("ShopBear"));
    EXPECT_FALSE(shown("ShopSnake"));
    press("ChooseTexture", "1");
    EXPECT_TRUE(shown("BearSkin1"));
    EXPECT_FALSE(shown("BearSkin0"));
    EXPECT_TRUE(shown("Buy"));
    EXPECT_FALSE(shown("Play"));
    EXPECT_EQ(text("Price"), "3000");
    press("openBuyPnl");
    press("openbuyy");
    EXPECT_EQ(coins(), 500);
    EXPECT_EQ(pref("BearSkin1"), 1);
    EXPECT_TRUE(shown("Play"));
    EXPECT_FALSE(shown("BuyPnl"));

    // Skin 2 (6000) with 500 coins: nothing bought; the notice offers the coins video.
    press("ChooseTexture", "2");
    EXPECT_EQ(text("Price"), "6000");
    press("openBuyPnl");
    press("openbuyy");
    EXPECT_TRUE(shown("NotEnough"));
    EXPECT_FALSE(shown("BuyPnl"));
    EXPECT_EQ(coins(), 500);
    EXPECT_EQ(pref("BearSkin2"), 0);
    press("AddCoin", "", "NotEnough");
    EXPECT_FALSE(shown("NotEnough"));
    tw.stepSeconds(2.5f);
    EXPECT_EQ(coins(), 2500) << "the simulated host completes the video";
    EXPECT_EQ(text("CoinText"), "2500");

    // Back to the owned skin and into play: the level reads what the shop wrote.
    press("ChooseTexture", "1");
    press("play");
    ASSERT_EQ(scene(), "Loading");
    EXPECT_EQ(pref(prowl::keys::Player), 1);
    EXPECT_EQ(pref(prowl::keys::SetTexture), 1);
    EXPECT_FALSE(shown("Continue"));
    for (int i = 0; i < 600 && !shown("Continue"); ++i) tw.step();
    EXPECT_TRUE(shown("TapText"));
    EXPECT_FALSE(shown("LoadingText"));
    press("runscene");
    tw.step();
    EXPECT_EQ(scene(), "Safari");
    std::vector<std::string> path(requested.end() - 2, requested.end());
    EXPECT_EQ(path, (std::vector<std::string>{"Level", "Safari"}));
}

// The main menu's rewards panel: the timed reward pays once its timer has run, the daily
// one once a day, each into the rewards counter, and OK brings the menu back.
TEST_F(MenusTest, TheRewardsPanelClaimsTimedAndDailyRewards) {
    prowl::RewardsTimer& rewards = prowl::RewardsTimer::instance();
    rewards.timedInterval = 5;
    rewards.setDaySource([] { return 20000; });
    open("MainMenu");
    ASSERT_TRUE(eng::ui::click(*eng::find("RewardsButton")));
    tw.step();
    EXPECT_TRUE(shown("RewardsPanel"));
    EXPECT_FALSE(shown("Mainmenu"));
    EXPECT_EQ(text("DailyText"), "Daily reward ready: 200 coins");

    press("ClaimDaily");
    press("ClaimDaily");  // once a day
    EXPECT_EQ(pref(prowl::keys::MyRewardKey), 200);
    EXPECT_EQ(text("DailyText"), "Daily reward claimed. Come back tomorrow!");
    press("ClaimTimed", "0");  // the timer has not run yet
    EXPECT_EQ(pref(prowl::keys::MyRewardKey), 200);
    EXPECT_EQ(text("TimedText").rfind("Next timed reward in 0:0", 0), 0u) << text("TimedText");
    tw.stepSeconds(5);
    EXPECT_EQ(text("TimedText"), "Timed reward ready: 100 coins");
    press("ClaimTimed", "0");
    EXPECT_EQ(pref(prowl::keys::MyRewardKey), 300);
    EXPECT_EQ(text("TotalText"), "Rewards claimed: 300");

    EXPECT_TRUE(prowl::test::overlappingControls(*eng::find("RewardsPanel")).empty())
        << ::testing::PrintToString(prowl::test::overlappingControls(*eng::find("RewardsPanel")));
    press("ok");
    EXPECT_TRUE(prowl::test::overlappingControls(*eng::find("Mainmenu")).empty())
        << ::testing::PrintToString(prowl::test::overlappingControls(*eng::find("Mainmenu")));
    EXPECT_FALSE(shown("RewardsPanel"));
    EXPECT_TRUE(shown("Mainmenu"));
    EXPECT_TRUE(eng::find("Play")->getComponent<eng::Button>()->enabled());
}

TEST_F(MenusTest, JungleCostsFifteenThousandPointsOnceThenStaysOpen) {
    struct Case {
        int points;
        bool opens;
    };
    for (Case c : {Case{14999, false}, Case{15000, true}}) {
        SCOPED_TRACE(c.points);
        eng::prefs().setInt(prowl::keys::Totalscore, c.points);
        open("MainMenu");
        EXPECT_EQ(text("ScoreText"), std::to_string(c.points));
        press("jungle");
        EXPECT_EQ(scene(), c.opens ? "Shop" : "MainMenu");
        EXPECT_EQ(shown("AddtimesPanel"), !c.opens);
    }
    EXPECT_EQ(pref(prowl::keys::Totalscore), 0);
    EXPECT_EQ(pref(prowl::keys::Purchase), 1);

    // Home from the shop goes through the loader back to the menu; the bought map costs nothing.
    press("GotoHome");
    ASSERT_EQ(scene(), "LoadingBeforeMenu");
    waitFor("MainMenu", 6.f);
    press("jungle");
    EXPECT_EQ(scene(), "Shop");
    EXPECT_EQ(pref(prowl::keys::Totalscore), 0);
    EXPECT_EQ(eng::prefs().getString(prowl::keys::SceneSelection), "M2");
    open("Level");
    EXPECT_EQ(scene(), "Jungle");
}

// Buttons hidden in the flow above (service pages, channel buttons) are checked here: every
// binding reaches a method its target really has, with the argument that method takes.
TEST_F(MenusTest, EveryButtonCallsAMethodItsTargetHas) {
    for (const char* name : {"Splash", "Sample", "MainMenu", "Shop", "Loading", "LoadingBeforeMenu", "Level"}) {
        SCOPED_TRACE(name);
        std::string err;
        ASSERT_TRUE(tw.world().loadSceneNow(name, &err)) << err;
        for (const auto& o : tw.world().objects()) {
            auto* b = o->isLive() ? o->getComponent<eng::Button>() : nullptr;
            for (const eng::ButtonBinding& bind : b ? b->onClick : std::vector<eng::ButtonBinding>{}) {
                GameObject* target = bind.target.get();
                ASSERT_NE(target, nullptr) << o->path() << " has a binding without a target";
                if (bind.method == eng::kSetActiveMethod) {
                    EXPECT_EQ(bind.argType, eng::ArgType::Bool) << o->path();
                    continue;
                }
                const eng::MethodInfo* m = nullptr;
                for (const auto& c : target->components())
                    if (bind.component.empty() || c->typeInfo()->name == bind.component)
                        if ((m = c->typeInfo()->method(bind.method))) break;
                ASSERT_NE(m, nullptr) << o->path() << ": no " << bind.component << "." << bind.method << " on "
                                      << target->path();
                EXPECT_EQ(static_cast<int>(m->arg), static_cast<int>(bind.argType)) << o->path();
            }
        }
    }
}

}  // namespace
