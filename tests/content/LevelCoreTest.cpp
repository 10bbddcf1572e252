// The level core as the map scenes use it: a scene that instances LevelCore, fills the
// enemy roster through "set", and is played through its own buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/data/SceneLoader.h"
#include "engine/host/HostActivity.h"
#include "engine/input/Input.h"
#include "engine/store/Stores.h"
#include "engine/ui/UI.h"
#include "level/HealthEnergy.h"
#include "level/Keys.h"
#include "level/StatusC.h"
#include "level/gameplay.h"
#include "level/minimap.h"
#include "level/textshow.h"
#include "platform/AndroidTool.h"
#include "player/ARPGcameraC.h"
#include "tests/content/Layout.h"
#include "tests/support/Buttons.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

using eng::test::click;

const char* const kAnimals[] = {"Snake", "Bear", "Dragon", "Crocodile"};

// Mission 1 activates roster entries 8 and 9; the other 23 of the 25 entries stay empty.
const char* kScene = R"({"objects": [
  {"instance": "LevelCore",
   "set": {"gameplay": {"Enemy": [null, null, null, null, null, null, null, null,
                                  "Enemies/Wolf1", "Enemies/Wolf2", null, null, null, null, null,
                                  null, null, null, null, null, null, null, null, null, null],
                        "human": "Civilians"}}},
  {"name": "Ground", "position": [0, -0.5, 0],
   "components": [{"type": "BoxCollider", "size": [200, 1, 200]},
                  {"type": "PrimitiveShape", "parts": [{"kind": "Box", "size": [200, 1, 200]}]}]},
  {"name": "Enemies", "children": [
    {"name": "Wolf1", "tag": "Enemy", "position": [30, 0, 30],
     "components": [{"type": "StatusC", "maxHealth": 50, "health": 50},
                    {"type": "BoxCollider", "size": [1, 1, 1]}]},
    {"name": "Wolf2", "tag": "Enemy", "position": [-30, 0, 30],
     "components": [{"type": "StatusC", "maxHealth": 50, "health": 50},
                    {"type": "BoxCollider", "size": [1, 1, 1]}]}]},
  {"name": "Civilians"}
]})";

class LevelCoreTest : public ::testing::Test {
protected:
    eng::test::TestWorld tw;
    eng::Json doc = eng::Json::parse(kScene);

    void SetUp() override {
        std::string error;
        eng::content().setRoot("content");
        ASSERT_TRUE(eng::content().loadResources(error)) << error;
        ASSERT_TRUE(eng::content().loadBuildList(error)) << error;
        tw.world().setBuildList(eng::content().buildList());
        // Restart and next mission reload the running scene: here, the same document.
        tw.world().setSceneLoader([this](eng::World& w, const std::string& name, std::string& err) {
            return eng::content().loadSceneFromJson(w, name, doc, "LevelCoreTest", err);
        });
    }

    void play(int animal, int mission) {
        tw.log().clear();
        eng::prefs().setInt(keys::Player, animal);
        eng::prefs().setInt(keys::Level, mission);
        eng::prefs().setInt(keys::StartLevel, 2);
        std::string error;
        ASSERT_TRUE(eng::content().loadSceneFromJson(tw.world(), "Safari", doc, "LevelCoreTest", error)) << error;
        tw.step();
        // A level starts without a complaint: no missing resource, roster entry or link.
        for (const eng::LogLine& l : tw.log().lines()) EXPECT_LT(l.level, eng::LogLevel::Warning) << l.text;
    }

    static gameplay& controller() { return *gameplay::ins.get(); }
    static eng::GameObject& at(const std::string& path) {
        eng::Transform* t = eng::find("LevelCore")->transform().find(path);
        EXPECT_NE(t, nullptr) << path;
        return t->gameObject();
    }
    static StatusC& status(eng::GameObject& o) { return *o.getComponent<StatusC>(); }
};

TEST_F(LevelCoreTest, EveryButtonCallsAMethodItsTargetHas) {
    play(0, 1);
    const eng::ArgKind kinds[] = {eng::ArgKind::None, eng::ArgKind::Int, eng::ArgKind::Bool, eng::ArgKind::Float,
                                  eng::ArgKind::String};
    int bindings = 0;
    for (eng::Component* c : eng::world().objectsOfType(typeid(eng::Button))) {
        for (const eng::ButtonBinding& b : static_cast<eng::Button*>(c)->onClick) {
            SCOPED_TRACE(c->gameObject().path() + " -> " + b.component + "." + b.method);
            eng::GameObject* target = b.target.get();
            ASSERT_NE(target, nullptr);
            ++bindings;
            if (b.method == eng::kSetActiveMethod) {  // shows or hides the target itself
                EXPECT_EQ(b.argType, eng::ArgType::Bool);
                continue;
            }
            eng::Component* receiver = target->getComponent(std::string_view(b.component));
            ASSERT_NE(receiver, nullptr);
            const eng::MethodInfo* m = receiver->typeInfo()->method(b.method);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->arg, kinds[static_cast<int>(b.argType)]);
        }
    }
    EXPECT_GT(bindings, 20);
}

TEST_F(LevelCoreTest, TouchControlsHoldTheirInputAndPauseLetsGo) {
    play(0, 1);
    eng::ui::pointerDown(at("Canvas/Controls/AttackButton"));
    eng::ui::pointerDown(at("Canvas/Controls/MoveLeft"));
    EXPECT_TRUE(eng::touch().button("Fire3"));
    EXPECT_EQ(eng::touch().axis("Horizontal"), -1.f);

    click("exit");  // the pause panel hides the controls while they are held
    EXPECT_EQ(eng::time().timeScale, 0.f);
    EXPECT_TRUE(at("Canvas/PausePanel").activeInHierarchy());
    EXPECT_FALSE(eng::touch().button("Fire3"));
    EXPECT_EQ(eng::touch().axis("Horizontal"), 0.f);

    click("Resume");
    EXPECT_EQ(eng::time().timeScale, 1.f);
    EXPECT_TRUE(at("Canvas/Controls").activeInHierarchy());
    eng::ui::pointerDown(at("Canvas/Controls/JumpButton"));
    EXPECT_TRUE(eng::touch().button("Jump"));
    eng::ui::pointerUp(at("Canvas/Controls/JumpButton"));
    EXPECT_FALSE(eng::touch().button("Jump"));
}

// The result panels and the extra-attacks panel lay their texts and buttons side by side: the
// score's label and its value among them.
TEST_F(LevelCoreTest, NoTwoControlsOfAPanelOverlap) {
    play(0, 1);
    for (const char* panel : {"Canvas/SuccessPanel", "Canvas/FailPanel", "Canvas/AddtimesPanel"}) {
        eng::GameObject& p = at(panel);
        p.setActive(true);
        std::vector<std::string> overlaps = test::overlappingControls(p);
        EXPECT_TRUE(overlaps.empty()) << panel << ":\n" << ::testing::PrintToString(overlaps);
        p.setActive(false);
    }
}

// The special-attack refill opens the extra-attacks panel over the level; watching gives two
// attacks, declining gives none, and either way the panel closes and the controls come back.
TEST_F(LevelCoreTest, TheRefillOpensTheExtraAttacksPanel) {
    play(0, 1);
    eng::prefs().setInt(keys::AttackCount, 0);
    eng::GameObject& panel = at("Canvas/AddtimesPanel");
    eng::GameObject& controls = at("Canvas/Controls");
    const struct {
        const char* answer;
        int attacks;
    } cases[] = {{"NowatchVideo", 0}, {"ifVideoWatched", gameplay::kVideoAttackCount}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        ASSERT_TRUE(eng::ui::click(at("Canvas/Controls/AttackRefill")));
        tw.step();
        EXPECT_TRUE(panel.activeInHierarchy());
        EXPECT_FALSE(controls.activeSelf());
        click(c.answer);
        tw.step();
        EXPECT_FALSE(panel.activeSelf());
        EXPECT_TRUE(controls.activeInHierarchy());
        EXPECT_EQ(eng::prefs().getInt(keys::AttackCount), c.attacks);
    }
    EXPECT_EQ(at("Canvas/Controls/AttackCount").getComponent<eng::Text>()->text, "2");
}

TEST_F(LevelCoreTest, ChosenAnimalIsOutTaggedAndFollowedAndTheBriefingIsTheMissions) {
    struct Case {
        int animal;
        int mission;
    };
    for (Case c : {Case{0, 1}, Case{1, 7}, Case{2, 15}, Case{3, 20}}) {
        SCOPED_TRACE(kAnimals[c.animal]);
        play(c.animal, c.mission);
        eng::GameObject& chosen = at(std::string("Animals/") + kAnimals[c.animal]);
        EXPECT_TRUE(chosen.activeInHierarchy());
        EXPECT_EQ(eng::findWithTag("Player"), &chosen);
        for (int a = 0; a < 4; ++a)
            if (a != c.animal) {
                EXPECT_FALSE(at(std::string("Animals/") + kAnimals[a]).activeSelf());
            }
        EXPECT_EQ(at("MainCamera").getComponent<ARPGcameraC>()->target.get(), &chosen);
        EXPECT_EQ(at("Minimap/MinimapCamera").getComponent<minimap>()->target.get(), &chosen);
        EXPECT_EQ(at("Canvas/HUD/ScorePanel/LevelNo").getComponent<eng::Text>()->text, std::to_string(c.mission));

        // Only this mission's briefing is on the panel, and it is being typed.
        auto* briefing = at("Canvas/HUD/Briefing").getComponent<textshow>();
        eng::Text* mine = briefing->textComp[static_cast<size_t>(c.mission - 1)].get();
        EXPECT_EQ(briefing->message.rfind("Mission " + std::to_string(c.mission) + ":", 0), 0u) << briefing->message;
        for (const auto& t : briefing->textComp) EXPECT_EQ(t->gameObject().activeInHierarchy(), t.get() == mine);

        tw.stepSeconds(1.2f);  // the health bars bind to the player after a second
        EXPECT_EQ(at("Canvas/HUD/HealthPanel").getComponent<HealthEnergy>()->statusC.get(), &status(chosen));
        EXPECT_EQ(mine->text, briefing->message.substr(0, mine->text.size()));
        EXPECT_GT(mine->text.size(), 3u);
    }
}

TEST_F(LevelCoreTest, TwoKillsWinMissionOnePayAndNextMissionReloadsTheMap) {
    play(1, 1);
    const int coins = eng::funds().balance(keys::Coins);
    eng::GameObject* wolves[] = {eng::find("Wolf1"), eng::find("Wolf2")};
    for (eng::GameObject* w : wolves) {
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->activeInHierarchy());
        status(*w).OnDamage(1000, 0);
        tw.step();
    }
    EXPECT_EQ(at("Canvas/HUD/ScorePanel/ProgressText").getComponent<eng::Text>()->text, "100%");
    EXPECT_FALSE(at("Canvas/SuccessPanel").activeSelf());
    tw.stepSeconds(3.1f);
    EXPECT_TRUE(at("Canvas/SuccessPanel").activeInHierarchy());
    EXPECT_FALSE(at("Canvas/Controls").activeSelf());
    EXPECT_EQ(eng::funds().balance(keys::Coins), coins + 2 * gameplay::kKillCoins + gameplay::kSuccessCoins);
    EXPECT_EQ(at("Canvas/SuccessPanel/Score").getComponent<eng::Text>()->text, "550");
    EXPECT_EQ(at("Animals/Bear").tag(), "Untagged");

    click("CompleteMission");
    tw.step(2);  // the reload happens at the end of the first frame, the new level starts in the next
    EXPECT_EQ(eng::prefs().getInt(keys::Level, 0), 2);
    ASSERT_TRUE(gameplay::ins);
    EXPECT_EQ(controller().Currentlevel, 2);
    EXPECT_FALSE(at("Canvas/SuccessPanel").activeSelf());
    EXPECT_EQ(eng::findWithTag("Player"), &at("Animals/Bear"));
}

// One bite that kills both of mission 1's creatures counts both: two steps of the bar, two kill
// payments, and the mission is won.
TEST_F(LevelCoreTest, BothCreaturesKilledInOneFrameWinMissionOne) {
    play(3, 1);
    const int coins = eng::funds().balance(keys::Coins);
    for (const char* w : {"Wolf1", "Wolf2"}) status(*eng::find(w)).OnDamage(1000, 0);
    tw.step();
    EXPECT_EQ(at("Canvas/HUD/ScorePanel/ProgressText").getComponent<eng::Text>()->text, "100%");
    EXPECT_EQ(eng::funds().balance(keys::Coins), coins + 2 * gameplay::kKillCoins);
    tw.stepSeconds(3.1f);
    EXPECT_TRUE(at("Canvas/SuccessPanel").activeInHierarchy());
}

// A mission won is won: leaving the success panel by the main menu stores the next mission as
// "Next mission" does, and "Next mission" pressed twice before the reload still moves on by one.
TEST_F(LevelCoreTest, EveryWayOffTheSuccessPanelKeepsTheWin) {
    const std::vector<std::vector<const char*>> presses = {{"MainMenuButton"}, {"NextButton", "NextButton"}};
    for (const auto& buttons : presses) {
        SCOPED_TRACE(std::string(buttons.front()) + " x" + std::to_string(buttons.size()));
        play(0, 1);
        for (const char* w : {"Wolf1", "Wolf2"}) {
            status(*eng::find(w)).OnDamage(1000, 0);
            tw.step();
        }
        tw.stepSeconds(3.1f);
        ASSERT_TRUE(at("Canvas/SuccessPanel").activeInHierarchy());
        for (const char* b : buttons) EXPECT_TRUE(eng::ui::click(at(std::string("Canvas/SuccessPanel/") + b)));
        tw.step(2);
        EXPECT_EQ(eng::prefs().getInt(keys::Level, 0), 2);
    }
}

// The success panel's double reward is a rewarded video, asked for once per win and paid when it
// has played to the end. DoubleReward itself pays on every call, and the score and the balance
// then stop at the top instead of wrapping negative.
TEST_F(LevelCoreTest, DoubleRewardPaysOneWatchedVideoAndNeverWraps) {
    play(0, 1);
    for (const char* w : {"Wolf1", "Wolf2"}) {
        status(*eng::find(w)).OnDamage(1000, 0);
        tw.step();
    }
    tw.stepSeconds(3.1f);
    ASSERT_TRUE(at("Canvas/SuccessPanel").activeInHierarchy());
    auto balance = [] { return eng::funds().balance(keys::Coins); };
    auto videos = [] {
        int n = 0;
        for (const auto& call : dynamic_cast<eng::SimulatedHost&>(eng::host()).calls())
            n += call.method == "GameVideo1";
        return n;
    };
    const int won = balance();
    eng::GameObject& doubleButton = at("Canvas/SuccessPanel/DoubleButton");
    ASSERT_TRUE(eng::ui::click(doubleButton));
    EXPECT_EQ(balance(), won) << "nothing is paid before the video has played";
    EXPECT_EQ(videos(), 1);
    EXPECT_FALSE(eng::ui::click(doubleButton)) << "offered once per win";
    tw.stepSeconds(2.1f);  // the simulated host's video ends after 2 s
    EXPECT_EQ(balance(), 2 * won);
    EXPECT_EQ(at("Canvas/SuccessPanel/Score").getComponent<eng::Text>()->text, std::to_string(2 * won));
    AndroidTool::single().AdSuccessCallBack("1");  // the same video reported once more
    EXPECT_EQ(balance(), 2 * won);
    EXPECT_EQ(videos(), 1);

    int last = balance();
    for (int k = 0; k < 40; ++k) {
        controller().DoubleReward();
        ASSERT_GE(balance(), last) << "press " << k;
        last = balance();
    }
    EXPECT_EQ(controller().lvlScore, std::numeric_limits<int>::max());
    EXPECT_EQ(at("Canvas/SuccessPanel/Score").getComponent<eng::Text>()->text, "2147483647");
    EXPECT_EQ(balance(), std::numeric_limits<int>::max());
}

TEST_F(LevelCoreTest, DeathShowsTheFailPanelAndEachReviveButtonWorks) {
    play(2, 1);
    eng::funds().add(keys::Coins, 600 - eng::funds().balance(keys::Coins));
    eng::GameObject& dragon = at("Animals/Dragon");
    auto die = [&] {
        status(dragon).OnDamage(100000, 0);
        tw.step();
        EXPECT_FALSE(dragon.activeSelf());
        tw.stepSeconds(2.1f);
        EXPECT_TRUE(at("Canvas/FailPanel").activeInHierarchy());
    };

    die();
    click("WatchVideoForReviveAndReward", "1");  // free revive
    EXPECT_TRUE(dragon.activeInHierarchy());
    EXPECT_EQ(dragon.tag(), "Player");
    EXPECT_EQ(status(dragon).health, std::min(gameplay::kFreeReviveHealth, status(dragon).maxHealth));
    EXPECT_FALSE(at("Canvas/FailPanel").activeSelf());
    EXPECT_TRUE(at("Canvas/Controls").activeSelf());

    die();
    click("RevivePlayer", "true");  // 500 coins
    EXPECT_TRUE(dragon.activeInHierarchy());
    EXPECT_EQ(eng::findWithTag("Player"), &dragon);
    EXPECT_EQ(status(dragon).health, std::min(gameplay::kCashReviveHealth, status(dragon).maxHealth));
    EXPECT_EQ(eng::funds().balance(keys::Coins), 100);

    die();
    click("RevivePlayer", "true");  // 100 coins are not enough: the shop opens instead
    EXPECT_FALSE(dragon.activeSelf());
    EXPECT_TRUE(at("IAPCanvas").activeInHierarchy());
    EXPECT_FALSE(at("Canvas").activeSelf());
    EXPECT_EQ(eng::funds().balance(keys::Coins), 100);

    // The shop over the level opens on the first animal and browses the others.
    tw.step();
    EXPECT_EQ(at("IAPCanvas/ShopPanel/CoinText").getComponent<eng::Text>()->text, "100");
    EXPECT_TRUE(at("IAPCanvas/ShopStage/SnakeSet/SnakePreview/SnakeSkin0").activeInHierarchy());
    click("nexttextures");
    EXPECT_TRUE(at("IAPCanvas/ShopStage/BearSet").activeSelf());
    EXPECT_FALSE(at("IAPCanvas/ShopStage/SnakeSet").activeSelf());
}

}  // namespace
}  // namespace prowl
