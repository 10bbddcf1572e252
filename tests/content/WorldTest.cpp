// The maps as a player meets them: the mission's creatures come out and the rest wait, the
// crocodile lives in the water, a creature that has the player in sight comes over and bites,
// civilians scream when the animal comes near, the failure panel names what killed the animal,
// the gate to the other map puts the player at the arrival point named on it, a revive
// brings the animal back after any hazard killed it, and the camera keeps to the player's side
// of fences and stumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ai/AIsetC.h"
#include "engine/components/AudioSource.h"
#include "engine/components/Physics.h"
#include "engine/core/World.h"
#include "engine/data/SceneLoader.h"
#include "engine/store/Stores.h"
#include "engine/ui/UI.h"
#include "level/HealthEnergy.h"
#include "level/Keys.h"
#include "level/StatusC.h"
#include "level/TeleporterC.h"
#include "level/gameplay.h"
#include "player/ARPGcameraC.h"
#include "player/DamageAreaC.h"
#include "player/FollowCameraStep.h"
#include "survival/Enterwater.h"
#include "survival/poison.h"
#include "tests/support/Buttons.h"
#include "tests/support/ShippedContent.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

class WorldTest : public ::testing::TestWithParam<const char*> {
protected:
    eng::test::TestWorld tw;

    void SetUp() override { ASSERT_TRUE(eng::test::installShippedContent(tw.world())); }

    // Opens `map` on `mission` with the snake, as a returning player (the first-run marker set).
    void open(const std::string& map, int mission) {
        eng::prefs().setInt(keys::Player, 0);
        eng::prefs().setInt(keys::Level, mission);
        eng::prefs().setInt(keys::StartLevel, 2);
        std::string error;
        ASSERT_TRUE(eng::content().loadScene(tw.world(), map, error)) << error;
        tw.step(2);
    }

    static std::vector<eng::GameObject*> roster() {
        std::vector<eng::GameObject*> out;
        for (const auto& r : gameplay::ins->Enemy) out.push_back(r.get());
        return out;
    }
    static std::string failTitle() {
        eng::Transform* t = gameplay::ins->fail->transform().find("Title");
        return t ? t->gameObject().getComponent<eng::Text>()->text : "<no title>";
    }
    static eng::GameObject& player() {
        eng::GameObject* p = eng::findWithTag("Player");
        EXPECT_NE(p, nullptr);
        return *p;
    }
};

TEST_P(WorldTest, MissionOneBringsOutItsTwoCreaturesAndNoOthers) {
    open(GetParam(), 1);
    ASSERT_TRUE(gameplay::ins);
    std::vector<eng::GameObject*> enemies = roster();
    ASSERT_EQ(enemies.size(), 25u);
    for (size_t i = 0; i < enemies.size(); ++i) {
        SCOPED_TRACE("roster entry " + std::to_string(i));
        ASSERT_NE(enemies[i], nullptr);
        EXPECT_EQ(enemies[i]->activeInHierarchy(), i == 8 || i == 9);
    }
    EXPECT_FALSE(gameplay::ins->human->activeSelf());  // civilians walk from mission 3 on
}

// Mission 6 is the first to call the crocodile: it waits in a pond, and standing there tells
// the crocodiles they swim.
TEST_P(WorldTest, TheCrocodileLivesInTheWater) {
    open(GetParam(), 6);
    eng::GameObject* croc = eng::find("crocodile");
    ASSERT_NE(croc, nullptr);
    EXPECT_TRUE(croc->activeInHierarchy());
    std::vector<eng::GameObject*> ponds;
    for (eng::Component* c : eng::world().objectsOfType(typeid(Enterwater))) ponds.push_back(&c->gameObject());
    ASSERT_FALSE(ponds.empty());
    eng::Vec3 at = croc->transform().position();
    bool inside = std::any_of(ponds.begin(), ponds.end(), [&](eng::GameObject* p) {
        auto* box = p->getComponent<eng::BoxCollider>();
        eng::Vec3 c = p->transform().transformPoint(box->center);
        eng::Vec3 half = box->size * 0.5f;
        eng::Vec3 s = p->transform().lossyScale();
        return std::fabs(at.x - c.x) <= half.x * s.x && std::fabs(at.z - c.z) <= half.z * s.z;
    });
    EXPECT_TRUE(inside) << "crocodile at " << at.x << ", " << at.z;
    tw.stepSeconds(0.2f);
    EXPECT_TRUE(Enterwater::swim);
}

// A mission creature pointed at a player who stands still walks up to it and bites; each
// bite costs a few percent of the snake's health, not a large share.
TEST_P(WorldTest, ACreatureWithATargetComesOverAndBites) {
    open(GetParam(), 1);
    eng::GameObject* jackal = gameplay::ins->Enemy[8].get();
    ASSERT_NE(jackal, nullptr);
    eng::GameObject& snake = player();
    StatusC& st = *snake.getComponent<StatusC>();
    const int full = st.health;
    // The other mission creature is sent away so only one bites.
    gameplay::ins->Enemy[9]->setActive(false);
    eng::Vec3 j = jackal->transform().position();
    snake.transform().setPosition({j.x + 8, j.y, j.z});
    jackal->getComponent<AIsetC>()->followTarget = &snake;
    float start = eng::Vec3::distance(jackal->transform().position(), snake.transform().position());

    tw.stepSeconds(6);
    float now = eng::Vec3::distance(jackal->transform().position(), snake.transform().position());
    EXPECT_LT(now, start - 4);
    EXPECT_LT(st.health, full);
    EXPECT_GT(st.health, full * 2 / 3) << "six seconds of one jackal should not take a third";
}

// The animal on show carries an "attack" object the civilians listen to: a tourist the player
// comes near screams.
TEST_P(WorldTest, ACivilianScreamsWhenTheAnimalComesNear) {
    open(GetParam(), 3);  // civilians walk from mission 3 on
    std::vector<eng::GameObject*> threats;
    eng::findAllWithTag("attack", threats);
    ASSERT_EQ(threats.size(), 1u);
    EXPECT_TRUE(threats[0]->transform().isChildOf(player().transform()));
    eng::GameObject* tourist = eng::find("Tourist1");
    ASSERT_NE(tourist, nullptr);
    auto& voice = *tourist->getComponent<eng::AudioSource>();
    EXPECT_FALSE(voice.isPlaying());
    eng::Vec3 t = tourist->transform().position();
    player().transform().setPosition({t.x + 6, t.y, t.z});
    tw.step(2);
    ASSERT_TRUE(voice.clip);
    EXPECT_EQ(voice.clip->name, "World Scream");
    EXPECT_TRUE(voice.isPlaying());
}

// Killed by a creature, the animal's HUD reads the 0 that killed it, bar and text, and the
// failure panel names the creature.
TEST_P(WorldTest, TheFailurePanelNamesTheCreatureThatKilledAndTheHudReadsZero) {
    open(GetParam(), 1);
    eng::GameObject* jackal = gameplay::ins->Enemy[8].get();
    ASSERT_NE(jackal, nullptr);
    eng::GameObject& snake = player();
    StatusC& st = *snake.getComponent<StatusC>();
    tw.stepSeconds(1.5f);  // the HUD has bound the animal
    gameplay::ins->Enemy[9]->setActive(false);
    eng::Vec3 j = jackal->transform().position();
    snake.transform().setPosition({j.x + 3, j.y, j.z});
    jackal->getComponent<AIsetC>()->followTarget = &snake;
    st.health = 1;
    for (int i = 0; i < 600 && snake.activeSelf(); ++i) tw.step();
    ASSERT_FALSE(snake.activeSelf()) << "the jackal should have bitten";
    const HealthEnergy& hud = *eng::findObjectOfType<HealthEnergy>();
    EXPECT_EQ(hud.hpText->text, "0/" + std::to_string(st.maxHealth));
    EXPECT_FLOAT_EQ(hud.healthSlider->fillAmount(), 0.f);
    tw.stepSeconds(2.1f);
    ASSERT_TRUE(gameplay::ins->fail->activeInHierarchy());
    EXPECT_EQ(failTitle(), GetParam() == std::string("Safari") ? "The Jackal got you!" : "The Monkey got you!");
}

// Walking through the gate opens the other map with the player at the point the gate names.
TEST_P(WorldTest, TheGateOpensTheOtherMapAtItsArrivalPoint) {
    const std::string map = GetParam();
    const std::string other = map == "Safari" ? "Jungle" : "Safari";
    eng::prefs().setInt(keys::Purchase, 1);  // the jungle was bought in the map selection
    open(map, 1);
    TeleporterC* gate = eng::findObjectOfType<TeleporterC>();
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->teleportToMap, other);
    const std::string arrivalName = gate->spawnPointName;
    player().transform().setPosition(gate->transform().position());
    tw.step(3);
    ASSERT_EQ(tw.world().activeScene().name, other);
    tw.step(2);
    eng::GameObject* arrival = eng::find(arrivalName);
    ASSERT_NE(arrival, nullptr) << arrivalName;
    eng::Vec3 d = player().transform().position() - arrival->transform().position();
    EXPECT_LT(d.magnitude(), 0.5f);
    // No other gate sits on the arrival point, so the player is not bounced straight back.
    tw.step(10);
    EXPECT_EQ(tw.world().activeScene().name, other);
}

// The mission bar's text is the exact share of the kills made: 70, not 70.00001.
TEST_P(WorldTest, TheBarShowsTheExactPercentageOfTheKillsMade) {
    struct Case {
        int mission;
        int percentPerKill;
    };
    for (Case c : {Case{7, 10}, Case{15, 5}}) {
        SCOPED_TRACE("mission " + std::to_string(c.mission));
        open(GetParam(), c.mission);
        std::vector<eng::GameObject*> out;
        for (eng::GameObject* e : roster())
            if (e && e->activeInHierarchy()) out.push_back(e);
        const eng::Text& text = *gameplay::ins->lvltxt;
        for (int k = 1; k * c.percentPerKill < 100; ++k) {
            ASSERT_LT(static_cast<size_t>(k), out.size());
            out[static_cast<size_t>(k - 1)]->getComponent<StatusC>()->OnDamage(100000, 0);
            tw.step();
            EXPECT_EQ(text.text, std::to_string(k * c.percentPerKill) + "%");
        }
    }
}

// Whatever kills the animal, both revives bring it back where it fell, clear of the bog or the
// thorns that killed it: with the revive's health, the failure panel closed, the coins taken once.
TEST_P(WorldTest, EitherReviveBringsTheAnimalBackAfterAnyHazardKillsIt) {
    open(GetParam(), 1);
    eng::GameObject& snake = player();
    StatusC& st = *snake.getComponent<StatusC>();
    eng::GameObject& bog = eng::findObjectOfType<poison>()->gameObject();
    eng::GameObject& thorns = eng::findObjectOfType<DamageAreaC>()->gameObject();
    const eng::GameObject& failPanel = *gameplay::ins->fail;
    struct Case {
        eng::GameObject* hazard;
        const char* revive;
        const char* arg;
        int health;
        int cost;
        const char* title;  // the failure panel names the hazard
    };
    const Case cases[] = {
        {&bog, "RevivePlayer", "true", gameplay::kCashReviveHealth, gameplay::kReviveCost, "Poisoned by the bog!"},
        {&bog, "WatchVideoForReviveAndReward", "1", gameplay::kFreeReviveHealth, 0, "Poisoned by the bog!"},
        {&thorns, "RevivePlayer", "true", gameplay::kCashReviveHealth, gameplay::kReviveCost, "The thorns got you!"},
        {&thorns, "WatchVideoForReviveAndReward", "1", gameplay::kFreeReviveHealth, 0, "The thorns got you!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hazard->name() + ", then " + c.revive);
        eng::funds().add(keys::Coins, 1000);
        st.health = 1;  // one prick of the thorns is enough
        const eng::Vec3 hazardAt = c.hazard->transform().position();
        snake.transform().setPosition(hazardAt);
        tw.stepSeconds(2.2f);
        ASSERT_FALSE(snake.activeSelf());
        ASSERT_TRUE(failPanel.activeInHierarchy());
        EXPECT_EQ(failTitle(), c.title);

        const int coins = eng::funds().balance(keys::Coins);
        eng::test::click(c.revive, c.arg);
        tw.stepSeconds(1);
        EXPECT_TRUE(snake.activeInHierarchy());
        EXPECT_FALSE(failPanel.activeSelf());
        EXPECT_EQ(st.health, std::min(c.health, st.maxHealth));
        EXPECT_EQ(coins - eng::funds().balance(keys::Coins), c.cost);
        eng::Vec3 d = snake.transform().position() - hazardAt;
        EXPECT_LT(std::hypot(d.x, d.z), 5.f) << "back where it fell";
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, WorldTest, ::testing::Values("Safari", "Jungle"));

// The safari's gate opens the jungle only once it is bought: before that it says so and the
// player stays in the safari.
TEST_F(WorldTest, TheJungleGateStaysShutUntilTheJungleIsBought) {
    open("Safari", 1);
    TeleporterC* gate = eng::findObjectOfType<TeleporterC>();
    ASSERT_NE(gate, nullptr);
    const eng::Vec3 gateAt = gate->transform().position();
    const eng::Vec3 before = gateAt + eng::Vec3{-6, 0, -6};
    player().transform().setPosition(gateAt);
    tw.step(3);
    EXPECT_EQ(tw.world().activeScene().name, "Safari");
    EXPECT_TRUE(player().activeInHierarchy());
    const eng::GameObject& notice = *gameplay::ins->infoCanvas;
    EXPECT_TRUE(notice.activeInHierarchy());
    EXPECT_NE(gameplay::ins->infotxt->text.find("map selection"), std::string::npos) << gameplay::ins->infotxt->text;
    tw.stepSeconds(3.1f);  // the notice shows for three seconds
    EXPECT_FALSE(notice.activeSelf());

    eng::prefs().setInt(keys::Purchase, 1);
    player().transform().setPosition(before);
    tw.step(3);
    player().transform().setPosition(gateAt);
    tw.step(3);
    EXPECT_EQ(tw.world().activeScene().name, "Jungle");
}

// Fences and stumps are walls to the follow camera: with the animal's back to the boundary
// fence and a giraffe wandering right behind it, the camera comes in front of the fence instead
// of looking past the giraffe from the far side; behind a stump it stops between the stump and
// the animal. Either way it ends outside every wall.
TEST_F(WorldTest, TheCameraStaysOnThePlayersSideOfTheFenceAndOfAStump) {
    open("Safari", 1);
    ARPGcameraC& cam = *eng::findObjectOfType<ARPGcameraC>();
    eng::GameObject& snake = player();
    eng::GameObject& giraffe = *eng::find("Giraffe1");
    struct Case {
        const char* wall;
        eng::Vec3 animal;  // the animal faces north; the camera looks from the south
        float pitch;
        bool giraffeBehind;
        float wallFace;  // z of the wall's side that faces the animal
    };
    const Case cases[] = {
        {"FenceSouth", {10, 0, -97}, 20, true, -99.5f},
        {"Stump1", {4, 0, -79}, 0, false, -82 + 0.65f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wall);
        ASSERT_NE(eng::find(c.wall), nullptr);
        ASSERT_TRUE(eng::find(c.wall)->compareTag("Wall"));
        snake.transform().setPosition(c.animal);
        snake.transform().setRotation(eng::Quat::euler(0, 0, 0));
        giraffe.transform().setPosition(c.giraffeBehind ? c.animal + eng::Vec3{0, 0, -1.6f} : eng::Vec3{70, 0, 60});
        cam.x = 0;
        cam.y = c.pitch;
        tw.step(1);
        const eng::Vec3 at = cam.transform().position();
        EXPECT_GT(at.z, c.wallFace) << "the camera went past the " << c.wall;
        EXPECT_LT(at.z, c.animal.z);
        EXPECT_FALSE(followcam::insideWall(at));
    }
}

// The practice clearing has two creatures for all 25 roster slots: whatever mission is stored,
// both come out.
TEST_F(WorldTest, TheTutorialBringsOutBothPracticeCreaturesOnAnyMission) {
    for (int mission : {1, 2, 7, 15}) {
        SCOPED_TRACE("mission " + std::to_string(mission));
        open("Tutorial", mission);
        ASSERT_TRUE(gameplay::ins);
        EXPECT_EQ(gameplay::ins->Enemy.size(), 25u);
        for (const char* name : {"Jackal1", "Jackal2"}) {
            eng::GameObject* j = eng::find(name);
            ASSERT_NE(j, nullptr) << name;
            EXPECT_TRUE(j->activeInHierarchy()) << name;
        }
    }
}

}  // namespace
}  // namespace prowl
