/*
 * Drives the level controller through levels built in code and checks what it leaves behind:
 * preferences, coins, panels, texts, tags, log lines and host calls. Each test builds a Level,
 * usually stores a mission with startMission, then causes kills or damage and steps the simulated
 * world, because the controller takes them in on the next frame. Deaths travel through static
 * counters of gameplay, which a step drains into the instance, while the win and fail panels
 * follow seconds later in scaled time. Preferences that choose the mission or the animal have to
 * be set before the first step, which reads them.
 */
#include "level/gameplay.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ai/AIfriendC.h"
#include "ai/AIsetC.h"
#include "engine/core/Time.h"
#include "engine/host/HostActivity.h"
#include "engine/store/Stores.h"
#include "level/Keys.h"
#include "level/StatusC.h"
#include "level/minimap.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

using eng::GameObject;

// A level built in code: the controller with every panel and text it drives, two
// animals with a status and a roster of enemies.
struct Level {
    eng::test::TestWorld tw;
    gameplay* gp = nullptr;
    std::vector<GameObject*> animals;
    std::vector<GameObject*> enemies;
    GameObject* body = nullptr;  // death body template
    prowl::minimap* map = nullptr;

    // Missions pick enemies by roster index, and the largest ones checked here reach index 24, so
    // the default of 25 covers them. A smaller roster makes some indices miss.
    explicit Level(int rosterSize = 25) {
        GameObject& c = tw.object("Controller");
        gp = &c.addComponent<gameplay>();
        body = &tw.object("Body");
        body->setActive(false);
        // Creates a named object and binds it to the controller's own slot by reference, so the
        // controller and the test look at the same object.
        auto panel = [&](eng::Ref<GameObject>& slot, const char* name) { slot = &tw.object(name); };
        panel(gp->TipsObj, "Tips");
        panel(gp->healthCanvas, "HealthCanvas");
        panel(gp->cfpp, "Controls");
        panel(gp->IAPCanvas, "Shop");
        panel(gp->MainCanases, "MainCanvases");
        panel(gp->human, "Civilians");
        panel(gp->Success, "Success");
        panel(gp->fail, "Fail");
        panel(gp->pause, "Pause");
        panel(gp->AllCanvases, "AllCanvases");
        panel(gp->Map, "Map");
        panel(gp->scorecanvas, "ScoreCanvas");
        panel(gp->BackBtn, "Back");
        // The shop and the tips start hidden, so a test that finds them open knows that the
        // controller opened them.
        gp->IAPCanvas->setActive(false);
        gp->TipsObj->setActive(false);
        auto text = [&](eng::Ref<eng::Text>& slot, const char* name) {
            slot = &tw.object(name).addComponent<eng::Text>();
        };
        text(gp->totalScoreScene, "CoinsText");
        text(gp->totalScoreSucces, "SuccessScore");
        text(gp->totalScorefail, "FailScore");
        text(gp->lvltxt, "ProgressText");
        text(gp->attackCount, "AttackText");
        text(gp->LevelNo, "LevelText");
        gp->lvlimg = &tw.object("ProgressBar").addComponent<eng::Image>();
        gp->lvlimg->setFillAmount(0);
        for (const char* name : {"Snake", "Bear"}) {
            GameObject& a = tw.object(name);
            a.setTag("Player");
            a.addComponent<StatusC>().deathBody = {body};
            animals.push_back(&a);
            gp->Snake.push_back(&a);
        }
        for (int k = 0; k < rosterSize; ++k) {
            GameObject& e = tw.object("Enemy" + std::to_string(k));
            e.setTag("Enemy");
            e.addComponent<StatusC>().deathBody = {body};
            enemies.push_back(&e);
            gp->Enemy.push_back(&e);
        }
        map = &tw.object("Minimap").addComponent<prowl::minimap>();
    }

    // Progress already made so that the tests start where they need to be.
    void startMission(int mission) {
        // A StartLevel of 2 marks the first run as done. Without it the controller would take this
        // for a first run, which begins at mission 1.
        eng::prefs().setInt(keys::StartLevel, 2);
        eng::prefs().setInt(keys::Level, mission);
        // The controller's startup runs in this step and reads both values, so whatever startup
        // depends on has to be in place before startMission is called.
        tw.step();
    }
    void kill() {
        // Raises the same static count that a dying enemy raises, but touches no enemy, so a test
        // can make more kills than the mission has active enemies. The step then takes the count
        // in.
        ++gameplay::Isdead;
        tw.step();
    }
    int coins() const { return eng::funds().balance(keys::Coins); }
    // Roster indices of the active enemies in rising order, so the result compares directly with a
    // mission's list.
    std::vector<int> activeEnemies() const {
        std::vector<int> out;
        for (size_t k = 0; k < enemies.size(); ++k)
            if (enemies[k]->activeSelf()) out.push_back(static_cast<int>(k));
        return out;
    }
    // Counts recorded host calls by exact method name; each comparison adds 1 or 0.
    int hostCalls(const std::string& method) const {
        auto* h = dynamic_cast<eng::SimulatedHost*>(&eng::host());
        int n = 0;
        for (const auto& call : h->calls()) n += call.method == method;
        return n;
    }
};

TEST(gameplayTest, KillsNeededPerMissionFollowTheProgressTable) {
    struct Case {
        int mission;
        int kills;  // 0: the bar never fills
    };
    std::vector<Case> cases = {{0, 0}, {1, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 5}, {6, 5}, {21, 0}};
    for (int m = 7; m <= 14; ++m) cases.push_back({m, 10});
    for (int m = 15; m <= 20; ++m) cases.push_back({m, 20});
    for (const Case& c : cases) {
        SCOPED_TRACE("mission " + std::to_string(c.mission));
        Level lv;
        lv.startMission(c.mission);
        int kills = 0;
        // j turns 1 when the bar is full. The limit of 30 lies above the largest need, 20, so a
        // mission without a table entry ends the loop instead of running forever.
        while (lv.gp->j == 0 && kills < 30) {
            lv.kill();
            ++kills;
        }
        // If the limit ended the loop, j is still 0 and the result becomes 0, which is what
        // missions 0 and 21 expect.
        EXPECT_EQ(lv.gp->j == 1 ? kills : 0, c.kills);
        // At 150 coins a kill, mission 1 stops at 2 * 150 = 300, while mission 0 runs to the limit
        // and reaches 30 * 150 = 4500.
        EXPECT_EQ(lv.gp->lvlScore, kills * gameplay::kKillCoins);  // every kill pays, even off the table
    }
}

TEST(gameplayTest, FirstRunStartsMissionOneWithItsEnemiesAndTheChosenAnimal) {
    Level lv;
    eng::prefs().setInt(keys::Player, 1);
    eng::prefs().setInt(keys::AttackCount, 2);
    eng::funds().add(keys::Coins, 320);
    // A plain step instead of startMission: StartLevel is still unset, so startup takes the
    // first-run path.
    lv.tw.step();

    EXPECT_EQ(eng::prefs().getInt(keys::Level), 1);
    EXPECT_EQ(eng::prefs().getInt(keys::StartLevel), 2);
    EXPECT_EQ(lv.gp->Currentlevel, 1);
    // Two active enemies, exactly as many as the kills mission 1 needs.
    EXPECT_EQ(lv.activeEnemies(), (std::vector<int>{8, 9}));
    EXPECT_FALSE(lv.animals[0]->activeSelf());
    EXPECT_TRUE(lv.animals[1]->activeSelf());
    EXPECT_EQ(lv.map->target.get(), lv.animals[1]);
    EXPECT_FALSE(lv.gp->human->activeSelf());
    EXPECT_FALSE(lv.gp->BackBtn->activeSelf());
    for (GameObject* p : {lv.gp->Success.get(), lv.gp->fail.get(), lv.gp->pause.get()}) EXPECT_FALSE(p->activeSelf());
    EXPECT_EQ(lv.gp->LevelNo->text, "1");
    EXPECT_EQ(lv.gp->attackCount->text, "2");
    EXPECT_EQ(lv.gp->totalScoreScene->text, "320");
    EXPECT_EQ(gameplay::ins.get(), lv.gp);
    const auto texts = lv.tw.log().texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "0"), texts.end());  // the stored level before the first run
}

TEST(gameplayTest, TheFamilyFollowsTheAnimalOnShow) {
    Level lv;
    eng::prefs().setInt(keys::Player, 1);
    // The data names the first animal; a pet of somebody else keeps its master.
    auto& mate = lv.tw.object("Mate").addComponent<AIfriendC>();
    mate.master = lv.animals[0];
    GameObject& stranger = lv.tw.object("Stranger");
    auto& pet = lv.tw.object("Pet").addComponent<AIfriendC>();
    pet.master = &stranger;
    lv.tw.step();
    EXPECT_EQ(mate.master.get(), lv.animals[1]);
    EXPECT_EQ(pet.master.get(), &stranger);
}

TEST(gameplayTest, MissionTablesChooseTheRosterAndTheCivilians) {
    struct Case {
        int mission;
        std::vector<int> active;
        bool civilians;
    };
    std::vector<int> all(25);
    for (int k = 0; k < 25; ++k) all[static_cast<size_t>(k)] = k;
    // Rosters can hold more enemies than the kills needed: mission 2 shows three and needs two,
    // mission 3 seven and four, mission 9 fifteen and ten. Mission 21 lies past the table and
    // activates none, yet still shows the civilians.
    const std::vector<Case> cases = {
        {2, {0, 3, 4}, false},
        {3, {0, 10, 11, 15, 16, 17, 18}, true},
        {9, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, true},
        {10, all, true},
        {20, all, true},
        {21, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mission " + std::to_string(c.mission));
        Level lv;
        lv.startMission(c.mission);
        EXPECT_EQ(lv.activeEnemies(), c.active);
        EXPECT_EQ(lv.gp->human->activeSelf(), c.civilians);
        lv.gp->SetEnemies();  // a second call activates nothing more
        EXPECT_EQ(lv.activeEnemies(), c.active);
    }
}

TEST(gameplayTest, MissionOneSucceedsOnceAfterTwoKillsAndPaysTheReward) {
    Level lv;
    lv.startMission(1);
    lv.kill();
    // The first of two kills already shows 80%, so progress is not simply kills divided by kills
    // needed.
    EXPECT_EQ(lv.gp->lvltxt->text, "80%");
    EXPECT_EQ(lv.coins(), 150);
    lv.kill();
    EXPECT_EQ(lv.gp->lvltxt->text, "100%");
    EXPECT_EQ(lv.gp->j, 1);
    lv.kill();  // a kill past the full bar pays but starts nothing new
    EXPECT_EQ(lv.gp->lvltxt->text, "100%");

    // The two waits bracket a delay of about three seconds: the panel is still hidden after 2.9
    // and shown after 3.1.
    lv.tw.stepSeconds(2.9f);
    EXPECT_FALSE(lv.gp->Success->activeSelf());
    lv.tw.stepSeconds(0.2f);
    EXPECT_TRUE(lv.gp->Success->activeSelf());
    // The kill made during the wait is included: 3 * 150 = 450, plus the reward of 250.
    EXPECT_EQ(lv.gp->totalScoreSucces->text, "700");  // 3 kills + 250
    EXPECT_EQ(lv.coins(), 700);
    EXPECT_EQ(lv.gp->TotalScore, 700);
    for (GameObject* o : {lv.gp->cfpp.get(), lv.gp->Map.get(), lv.gp->scorecanvas.get(), lv.gp->healthCanvas.get()})
        EXPECT_FALSE(o->activeSelf());
    EXPECT_EQ(lv.animals[0]->tag(), "Untagged");
    EXPECT_EQ(lv.tw.log().count("插屏广告"), 1);
    EXPECT_EQ(lv.hostCalls("ChaPing"), 1);

    // Waiting well past the delay shows that the win sequence ran once, although a third kill
    // arrived with the bar already full.
    lv.tw.stepSeconds(5);
    EXPECT_EQ(lv.hostCalls("ChaPing"), 1);
}

TEST(gameplayTest, TwoEnemiesDyingInOneFrameCountTwice) {
    Level lv;
    lv.startMission(2);
    lv.enemies[0]->getComponent<StatusC>()->OnDamage(1000, 0);
    lv.enemies[3]->getComponent<StatusC>()->OnDamage(1000, 0);
    // OnDamage raises the count at once, before any step. The next step has to take the whole
    // count, not one death per frame, or the second kill would be lost or late.
    EXPECT_EQ(gameplay::Isdead, 2);
    lv.tw.step();
    EXPECT_EQ(gameplay::Isdead, 0);
    EXPECT_EQ(lv.gp->kills, 2);
    EXPECT_FLOAT_EQ(lv.gp->lvlimg->fillAmount(), 1.f);
    EXPECT_EQ(lv.gp->lvltxt->text, "100%");
    EXPECT_EQ(lv.gp->j, 1);
    EXPECT_EQ(lv.coins(), 2 * gameplay::kKillCoins);
}

// The kills of the animal on show count apart from everyone else's: a companion, the animal
// that is not playing, a death without a hit.
TEST(gameplayTest, TheAnimalOnShowsKillsCountApart) {
    Level lv;
    lv.startMission(3);
    GameObject& mate = lv.tw.object("Mate");
    // Five enemies from mission 3's roster, each with a different kind of killer in turn. Only
    // entries 0 and 16 fall to the animal on show, so two of the five kills are its own.
    const struct {
        int enemy;
        GameObject* by;
    } kills[] = {{0, lv.animals[0]}, {10, &mate}, {11, lv.animals[1]}, {15, nullptr}, {16, lv.animals[0]}};
    for (const auto& k : kills)
        lv.enemies[static_cast<size_t>(k.enemy)]->getComponent<StatusC>()->OnDamage(1000, 0,
                                                                                    {DeathCause::Creature, k.by});
    // The killer is judged when the hit lands. The step then moves this static count into
    // playerKills and clears it, just as Isdead goes into kills.
    EXPECT_EQ(gameplay::killedByPlayer, 2);
    lv.tw.step();
    EXPECT_EQ(lv.gp->kills, 5);
    EXPECT_EQ(lv.gp->playerKills, 2);
    EXPECT_EQ(gameplay::killedByPlayer, 0);
}

TEST(gameplayTest, KillAndPlayerDeathInOneFrameRunBothSequences) {
    Level lv;
    lv.startMission(1);
    lv.kill();
    // A round score makes the order visible: the fail text reads 1000 + 150 = 1150 only if the
    // kill is paid before the death writes its total.
    lv.gp->lvlScore = 1000;
    // Raised without a step, so this kill, which fills the bar, and the animal's death below reach
    // the controller in the same frame.
    ++gameplay::Isdead;
    lv.animals[0]->getComponent<StatusC>()->OnDamage(1000, 0);
    lv.tw.step();
    EXPECT_EQ(lv.gp->totalScorefail->text, "1150");
    EXPECT_TRUE(lv.tw.log().contains("111111"));
    EXPECT_FALSE(lv.animals[0]->activeSelf());

    // The fail panel comes after about two seconds and the success panel after about three, so at
    // 2.05 only the first is up. Neither sequence cancels the other.
    lv.tw.stepSeconds(2.05f);
    EXPECT_TRUE(lv.gp->fail->activeSelf());
    EXPECT_FALSE(lv.gp->Success->activeSelf());
    lv.tw.stepSeconds(1.f);
    EXPECT_TRUE(lv.gp->Success->activeSelf());
    EXPECT_EQ(lv.hostCalls("ChaPing"), 2);
}

TEST(gameplayTest, ReviveWithCoinsNeedsFiveHundredElseOpensTheShop) {
    struct Case {
        int balance;
        bool useCash;
        bool revived;
        int coinsAfter;
        int health;
        float mana;
    };
    // The animal dies at health 0 with mana 10 of maxima 300/200.
    const Case cases[] = {
        {499, true, false, 499, 0, 10.f},
        {500, true, true, 0, 210, 80.f},
        {0, false, true, 0, 120, 50.f},
    };
    // No enemy dies in these cases, so the balance changes only through the revive. 499 and 500
    // sit on either side of the price, and the free revive works with no coins at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.balance) + (c.useCash ? " cash" : " free"));
        Level lv;
        StatusC* s = lv.animals[0]->getComponent<StatusC>();
        // Maxima high enough that no gain is cut off: the paid revive adds 210 health and 70 mana,
        // the free one 120 and 40. A refused revive leaves health at 0 and mana at 10.
        s->maxHealth = 300;
        s->maxMana = 200;
        s->mana = 10;
        eng::funds().add(keys::Coins, c.balance);
        lv.startMission(1);
        s->OnDamage(1000, 0);
        // Lets the fail panel appear first, so that the check below can tell whether the revive
        // closed it.
        lv.tw.stepSeconds(2.1f);
        ASSERT_TRUE(lv.gp->fail->activeSelf());

        lv.gp->RevivePlayer(c.useCash);
        EXPECT_EQ(lv.coins(), c.coinsAfter);
        EXPECT_EQ(lv.animals[0]->activeSelf(), c.revived);
        EXPECT_EQ(lv.gp->fail->activeSelf(), !c.revived);
        EXPECT_EQ(lv.gp->cfpp->activeSelf(), c.revived);
        EXPECT_EQ(lv.gp->IAPCanvas->activeSelf(), !c.revived);
        EXPECT_EQ(lv.gp->MainCanases->activeSelf(), c.revived);
        EXPECT_EQ(s->health, c.health);
        EXPECT_FLOAT_EQ(s->mana, c.mana);
        EXPECT_EQ(s->dead, !c.revived);
        EXPECT_EQ(lv.animals[0]->tag(), "Untagged");  // only TagPlayer(true) gives it back
    }
}

TEST(gameplayTest, FreeReviveThroughTheVideoRewardPath) {
    Level lv;
    lv.startMission(1);
    lv.animals[0]->getComponent<StatusC>()->OnDamage(1000, 0);
    lv.tw.step();
    // The value 1 selects the revive. It takes effect inside the call, before the fail delay has
    // passed, and requests no video from the host.
    lv.gp->WatchVideoForReviveAndReward(1);
    EXPECT_TRUE(lv.animals[0]->activeSelf());
    EXPECT_EQ(lv.animals[0]->getComponent<StatusC>()->health, 100);  // 0 + 120, capped
    EXPECT_FALSE(gameplay::playerdead);
    EXPECT_EQ(lv.hostCalls("GameVideo1"), 0);
    lv.gp->TagPlayer(true);
    EXPECT_EQ(lv.animals[0]->tag(), "Player");
}

TEST(gameplayTest, DoubleRewardPaysTheCurrentScoreAndDoublesIt) {
    Level lv;
    lv.startMission(1);
    lv.gp->lvlScore = 400;
    // The value 2 selects the double reward: it pays the 400 now held, then raises the score to
    // 800.
    lv.gp->WatchVideoForReviveAndReward(2);
    EXPECT_EQ(lv.coins(), 400);
    EXPECT_EQ(lv.gp->totalScoreSucces->text, "800");
    // Works on the score already doubled, so it pays 800 more, for 400 + 800 = 1200 coins, and
    // leaves 1600 on show.
    lv.gp->DoubleReward();
    EXPECT_EQ(lv.coins(), 1200);
    EXPECT_EQ(lv.gp->totalScoreSucces->text, "1600");
    lv.gp->videoWatched(3);  // any other value does nothing
    EXPECT_EQ(lv.coins(), 1200);
}

// A video that ends after the level is gone (next mission pressed meanwhile) still pays the
// score it was asked for.
TEST(gameplayTest, DoubleRewardVideoPaysEvenAfterTheLevelIsGone) {
    Level lv;
    lv.startMission(1);
    lv.gp->lvlScore = 400;
    lv.gp->DoubleRewardVideo();  // before the win: nothing to double
    EXPECT_EQ(lv.hostCalls("GameVideo1"), 0);
    // Setting j stands in for a win, which the request requires, without playing the mission.
    lv.gp->j = 1;
    lv.gp->DoubleRewardVideo();
    EXPECT_EQ(lv.hostCalls("GameVideo1"), 1);
    // Destroys the controller while the video is still running, so the payment cannot depend on
    // the component being alive when the video ends.
    eng::destroy(&lv.gp->gameObject());
    lv.tw.stepSeconds(2.1f);
    EXPECT_EQ(lv.coins(), 400);
}

TEST(gameplayTest, PauseHoldsTheSequencesButNotThePerFrameChecks) {
    Level lv;
    lv.startMission(1);
    lv.gp->exit();
    EXPECT_EQ(eng::time().timeScale, 0.f);
    EXPECT_TRUE(lv.gp->pause->activeSelf());
    for (GameObject* o : {lv.gp->cfpp.get(), lv.gp->AllCanvases.get(), lv.gp->healthCanvas.get(), lv.gp->Map.get()})
        EXPECT_FALSE(o->activeSelf());
    EXPECT_EQ(lv.hostCalls("ChaPing"), 1);

    // Deaths are still counted at time scale 0, so the bar fills and j turns 1 during the pause.
    lv.kill();
    lv.kill();
    EXPECT_EQ(lv.gp->lvltxt->text, "100%");
    EXPECT_EQ(lv.gp->j, 1);
    // Far longer than the success delay, but the delay runs in scaled time and so makes no
    // progress here.
    lv.tw.stepSeconds(10);
    EXPECT_FALSE(lv.gp->Success->activeSelf());

    lv.gp->Resume();
    EXPECT_EQ(eng::time().timeScale, 1.f);
    EXPECT_FALSE(lv.gp->pause->activeSelf());
    EXPECT_TRUE(lv.gp->AllCanvases->activeSelf());
    lv.tw.stepSeconds(3.1f);
    EXPECT_TRUE(lv.gp->Success->activeSelf());
}

TEST(gameplayTest, SceneButtonsReloadOrLeaveTheLevel) {
    Level lv;
    std::vector<std::string> loaded;
    lv.tw.world().setBuildList({"Sample", "MainMenu", "Test"});
    // This loader only notes the name and leaves the scene in place, so the same controller can be
    // checked through all three loads.
    lv.tw.world().setSceneLoader([&](eng::World&, const std::string& name, std::string&) {
        loaded.push_back(name);
        return true;
    });
    lv.startMission(20);
    // Leftovers of a finished, paused mission, set by hand so that the checks below prove
    // CompleteMission clears them.
    eng::time().timeScale = 0;
    gameplay::find = true;
    lv.gp->j = 1;
    lv.gp->CompleteMission();
    lv.tw.step();
    // Mission 20 is the last one in the kill table, and the stored number still moves on to 21.
    EXPECT_EQ(eng::prefs().getInt(keys::Level), 21);
    EXPECT_EQ(lv.gp->Currentlevel, 21);
    EXPECT_EQ(eng::time().timeScale, 1.f);
    EXPECT_FALSE(gameplay::find);
    EXPECT_EQ(lv.gp->i + lv.gp->j + lv.gp->m, 0);

    lv.gp->fail->setActive(true);
    lv.gp->Restart();
    lv.tw.step();
    EXPECT_EQ(eng::prefs().getInt(keys::Restart), 1);
    EXPECT_FALSE(lv.gp->fail->activeSelf());

    lv.gp->mainmenu();
    lv.tw.step();
    // Completing and restarting both load Test; the stored mission number, not the scene name,
    // tells the missions apart.
    EXPECT_EQ(loaded, (std::vector<std::string>{"Test", "Test", "MainMenu"}));
}

TEST(gameplayTest, LosingThePlayerTagStopsEveryEnemyChasing) {
    Level lv;
    lv.startMission(1);
    std::vector<AIsetC*> ais;
    // Entries 8 and 9 are the enemies that mission 1 activates.
    for (int k : {8, 9}) {
        AIsetC& ai = lv.enemies[static_cast<size_t>(k)]->addComponent<AIsetC>();
        ai.followTarget = lv.animals[0];
        ais.push_back(&ai);
    }
    lv.gp->GoToShop();
    // Checked without a step in between, so GoToShop itself has to clear the targets rather than
    // leave it to a later frame.
    for (AIsetC* ai : ais) EXPECT_FALSE(ai->followTarget);
    EXPECT_TRUE(lv.gp->IAPCanvas->activeSelf());
    EXPECT_FALSE(lv.gp->MainCanases->activeSelf());
    EXPECT_EQ(lv.animals[0]->tag(), "Untagged");
}

TEST(gameplayTest, TipsAndVideoButtons) {
    Level lv;
    lv.startMission(1);
    lv.gp->TipsClick();
    EXPECT_TRUE(lv.gp->TipsObj->activeSelf());
    EXPECT_TRUE(lv.tw.log().contains("插屏"));
    lv.gp->CloseTips();
    EXPECT_FALSE(lv.gp->TipsObj->activeSelf());

    // Hidden beforehand, so finding the controls active afterwards proves that ifVideoWatched
    // brought them back.
    lv.gp->cfpp->setActive(false);
    lv.gp->ifVideoWatched();
    EXPECT_EQ(eng::prefs().getInt(keys::AttackCount), 2);
    EXPECT_EQ(lv.gp->attackCount->text, "2");
    EXPECT_TRUE(lv.gp->cfpp->activeSelf());
}

TEST(gameplayTest, DesignerIndexFaultsAreLoggedAndSkipped) {
    {
        Level lv;
        // Only two animals exist, so 5 is out of range. The controller logs the stored value and
        // falls back to index 0.
        eng::prefs().setInt(keys::Player, 5);
        lv.startMission(1);
        EXPECT_TRUE(lv.tw.log().contains(eng::LogLevel::Error, "\"Player\" = 5"));
        EXPECT_EQ(lv.gp->setTexture, 0);
        EXPECT_TRUE(lv.animals[0]->activeSelf());
    }
    {
        // Nine entries end at index 8, so one of the two indices is valid: entry 8 must still be
        // activated although entry 9 is logged as missing.
        Level lv(9);  // mission 1 needs entries 8 and 9
        lv.startMission(1);
        EXPECT_TRUE(lv.tw.log().contains(eng::LogLevel::Error, "Enemy[9]"));
        EXPECT_EQ(lv.activeEnemies(), (std::vector<int>{8}));
    }
    {
        Level lv;
        // With no animals and no progress display, the kill must still pay its 150 coins, and
        // reviving or tagging must cope with an empty list.
        lv.gp->Snake.clear();
        lv.gp->lvlimg.reset();
        lv.gp->lvltxt.reset();
        lv.startMission(1);
        lv.kill();
        lv.gp->RevivePlayer(false);
        lv.gp->TagPlayer(false);
        EXPECT_EQ(lv.coins(), 150);
    }
}

TEST(gameplayTest, SecondControllerLeavesTheFirstInCharge) {
    Level lv;
    lv.startMission(1);
    GameObject& other = lv.tw.object("Controller2");
    // Added after the first controller has already started, so ins is taken; the step gives the
    // second one its chance to start, and its i stays 0.
    gameplay& second = other.addComponent<gameplay>();
    lv.tw.step();
    EXPECT_EQ(gameplay::ins.get(), lv.gp);
    EXPECT_EQ(second.i, 0);
}

}  // namespace
}  // namespace prowl
