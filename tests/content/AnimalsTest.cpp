// The four playable animals as the level builds them: each template instanced into a small
// field with the orbit camera wired the way the level wires it, then driven through the
// touch-input layer only.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ai/AIfriendC.h"
#include "engine/components/Animation.h"
#include "engine/components/Animator.h"
#include "engine/components/Physics.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/store/Stores.h"
#include "level/Keys.h"
#include "level/StatusC.h"
#include "player/AttackTriggerC.h"
#include "player/CharacterMotorC.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

using nlohmann::json;

struct AnimalCase {
    std::string name;
    bool stateMachine;      // animated through the state machine rather than legacy clips
    std::string projectile; // template of the projectile skill
    int projectileSlot;
    float enemyZ;           // a dummy here stands just inside the melee reach
};

void PrintTo(const AnimalCase& a, std::ostream* os) { *os << a.name; }

const std::vector<AnimalCase>& animals() {
    static const std::vector<AnimalCase> all = {
        {"Snake", true, "SnakeVenomSpit", 0, 2.6f},
        {"Bear", false, "BearRoarWave", 0, 2.8f},
        {"Dragon", true, "DragonFireball", 0, 3.0f},
        {"Crocodile", false, "CrocodileWaterJet", 0, 3.2f},
    };
    return all;
}

// A flat field, the main camera, the animal at the origin facing +z and, optionally, a
// dummy "Enemy" straight ahead at `enemyZ`.
struct Field {
    eng::test::TestWorld tw;
    eng::GameObject* animal = nullptr;
    eng::GameObject* enemy = nullptr;

    Field(const std::string& animalName, float enemyZ = 0, json animalSet = json::object()) {
        std::string err;
        eng::content().setRoot("content");
        EXPECT_TRUE(eng::content().loadResources(err)) << err;

        animalSet["AttackTriggerC"]["Maincam"] = "Cam";
        json objects = json::array({
            {{"name", "Ground"}, {"position", {0, -0.5, 0}},
             {"components", {{{"type", "BoxCollider"}, {"size", {200, 1, 200}}}}}},
            {{"name", "Cam"}, {"tag", "MainCamera"}, {"position", {0, 2, -5}},
             {"components", {{{"type", "Camera"}}, {{"type", "ARPGcameraC"}}}}},
            {{"instance", "Animal_" + animalName}, {"position", {0, 0.05, 0}}, {"set", animalSet}},
        });
        if (enemyZ > 0)
            objects.push_back(
                {{"name", "Dummy"}, {"tag", "Enemy"}, {"position", {0, 0.75, enemyZ}},
                 {"components",
                  {{{"type", "StatusC"}, {"maxHealth", 5000}, {"health", 5000},
                    {"deathBody", {{{"template", "PlayerHitSpark"}}}}},
                   {{"type", "BoxCollider"}, {"size", {1.2, 1.5, 1.2}}}}}});
        EXPECT_TRUE(eng::content().loadSceneFromJson(tw.world(), "AnimalField", {{"objects", objects}},
                                                     "AnimalField", err))
            << err;
        animal = eng::find(animalName);
        enemy = eng::find("Dummy");
        tw.step(30);  // settle onto the ground
    }

    int enemyLoss() const {
        auto* st = enemy ? enemy->getComponent<StatusC>() : nullptr;
        return st ? st->maxHealth - st->health : 0;
    }

    // Warnings and errors name data the animal lacks: unknown clips, sounds, templates, an
    // unwired camera.
    std::string complaints() {
        std::string out;
        for (const eng::LogLine& l : tw.log().lines())
            if (l.level >= eng::LogLevel::Warning) out += l.text + "\n";
        return out;
    }
};

class AnimalsTest : public ::testing::TestWithParam<AnimalCase> {};

TEST_P(AnimalsTest, WalksOnTheGroundFromTheTouchStick) {
    const AnimalCase& a = GetParam();
    Field f(a.name);
    ASSERT_NE(f.animal, nullptr);
    auto* cc = f.animal->getComponent<eng::CharacterController>();
    ASSERT_NE(cc, nullptr);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_EQ(f.animal->getComponent<AttackTriggerC>()->useStateMachine, a.stateMachine);
    eng::Vec3 start = f.animal->transform().position();

    eng::touch().setAxis("Vertical", 1);
    f.tw.stepSeconds(2);
    eng::Vec3 moved = f.animal->transform().position() - start;
    EXPECT_GT(moved.z, 4.f);
    EXPECT_NEAR(moved.y, 0.f, 0.15f);
    EXPECT_TRUE(cc->isGrounded());
    // The walking animation is the one the data names.
    if (a.stateMachine) {
        const std::string& state = f.animal->getComponent<eng::Animator>()->currentState(0);
        EXPECT_TRUE(state == "Walk" || state == "Run") << state;
    } else {
        EXPECT_TRUE(f.animal->getComponent<eng::Animation>()->isPlaying(a.name + "Walk"));
    }

    // Sideways input turns the camera and with it the animal, which keeps walking.
    eng::touch().setAxis("Vertical", 0);
    eng::touch().setAxis("Horizontal", 1);
    float path = 0;
    for (int i = 0; i < 60; ++i) {
        eng::Vec3 before = f.animal->transform().position();
        f.tw.step();
        path += eng::Vec3::distance(f.animal->transform().position(), before);
    }
    EXPECT_GT(path, 2.f);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_EQ(f.complaints(), "");
}

TEST_P(AnimalsTest, HeldAttackHurtsAnEnemyInFront) {
    const AnimalCase& a = GetParam();
    Field f(a.name, a.enemyZ);
    ASSERT_NE(f.enemy, nullptr);

    eng::touch().press("Fire3");
    f.tw.stepSeconds(1.5f);
    eng::touch().release("Fire3");
    // Several hits of a few dozen points each, never the whole bar at once.
    EXPECT_GE(f.enemyLoss(), 40);
    EXPECT_LT(f.enemyLoss(), 1000);
    EXPECT_EQ(f.complaints(), "");
}

TEST_P(AnimalsTest, ProjectileSkillFliesAndHits) {
    const AnimalCase& a = GetParam();
    json set = {{"AttackTriggerC", {{"skillEquip", a.projectileSlot}}}};
    Field f(a.name, 9, set);
    eng::prefs().setInt(keys::Level, 5);  // skills answer from mission 4 on
    auto* status = f.animal->getComponent<StatusC>();
    float manaBefore = status->mana;

    eng::touch().press("Fire2");
    f.tw.step();
    eng::touch().release("Fire2");
    bool flew = false;
    for (int i = 0; i < 120 && f.enemyLoss() == 0; ++i) {
        f.tw.step();
        flew = flew || eng::find(a.projectile) != nullptr;
    }
    EXPECT_TRUE(flew);
    EXPECT_GT(f.enemyLoss(), 0);
    f.tw.stepSeconds(1);
    EXPECT_LT(status->mana, manaBefore);
    EXPECT_EQ(eng::prefs().getInt(keys::AttackCount, 0), 1);
    EXPECT_EQ(f.complaints(), "");
}

TEST_P(AnimalsTest, SkinChosenInTheShopIsTheOneShown) {
    const AnimalCase& a = GetParam();
    std::string err;
    eng::content().setRoot("content");
    ASSERT_TRUE(eng::content().loadResources(err)) << err;
    {
        // The shop's preview names its skins as the level does: the names are the ownership keys.
        eng::test::TestWorld tw;
        eng::GameObject* shop = eng::content().templateRoot(tw.world(), "ShopAnimal_" + a.name, err);
        ASSERT_NE(shop, nullptr) << err;
        for (int k = 0; k < 3; ++k)
            EXPECT_NE(shop->transform().find(a.name + "Skin" + std::to_string(k)), nullptr) << k;
    }
    for (int chosen : {0, 2}) {
        SCOPED_TRACE(chosen);
        eng::test::TestWorld tw;
        eng::prefs().setInt(keys::SetTexture, chosen);
        std::string e;
        eng::GameObject* root = eng::content().templateRoot(tw.world(), "Animal_" + a.name, e);
        ASSERT_NE(root, nullptr) << e;
        eng::GameObject* animal = eng::instantiate(root);
        tw.step();
        for (int k = 0; k < 3; ++k) {
            eng::Transform* skin = animal->transform().find(a.name + "Skin" + std::to_string(k));
            ASSERT_NE(skin, nullptr) << k;
            EXPECT_EQ(skin->gameObject().activeSelf(), k == chosen) << k;
        }
    }
}

// The bear's equipped skill calls a wolf, which goes for the enemy on its own.
TEST(AnimalsPetTest, BearCallsAWolfThatBitesTheEnemy) {
    Field f("Bear", 8);
    eng::prefs().setInt(keys::Level, 5);
    auto* atk = f.animal->getComponent<AttackTriggerC>();

    eng::touch().press("Fire2");
    f.tw.step();
    eng::touch().release("Fire2");
    f.tw.stepSeconds(1.5f);
    ASSERT_TRUE(atk->pet);
    auto* wolf = atk->pet->getComponent<AIfriendC>();
    ASSERT_NE(wolf, nullptr);
    EXPECT_EQ(wolf->master.get(), f.animal);
    EXPECT_EQ(f.enemyLoss(), 0);  // out of the bear's reach

    f.tw.stepSeconds(5);
    EXPECT_GT(f.enemyLoss(), 0);
    EXPECT_EQ(f.complaints(), "");
}

INSTANTIATE_TEST_SUITE_P(Animals, AnimalsTest, ::testing::ValuesIn(animals()),
                         [](const auto& param) { return param.param.name; });

}  // namespace
}  // namespace prowl
