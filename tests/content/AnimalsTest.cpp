// The four playable animals as the level builds them: each template instanced into a small
// field with the orbit camera wired the way the level wires it, then driven through the
// touch-input layer only.

#include <algorithm>
#include <cmath>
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
#include "player/eat.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

using nlohmann::json;

struct AnimalCase {
    std::string name;
    bool stateMachine;       // animated through the state machine rather than legacy clips
    std::string projectile;  // template of the projectile skill
    int projectileSlot;
    float enemyZ;  // a dummy here stands just inside the melee reach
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

// A flat field, the main camera, the animal at the origin facing +z, optionally a dummy
// "Enemy" straight ahead at `enemyZ`, and any further objects.
struct Field {
    eng::test::TestWorld tw;
    eng::GameObject* animal = nullptr;
    eng::GameObject* model = nullptr;  // the animal's visible, animated child
    eng::GameObject* enemy = nullptr;

    Field(const std::string& animalName, float enemyZ = 0, json animalSet = json::object(),
          const json& extra = json::array(), float dt = 1.f / 60.f)
        : tw(dt) {
        std::string err;
        eng::content().setRoot("content");
        EXPECT_TRUE(eng::content().loadResources(err)) << err;

        animalSet["AttackTriggerC"]["Maincam"] = "Cam";
        json objects = json::array({
            {{"name", "Ground"},
             {"position", {0, -0.5, 0}},
             {"components", {{{"type", "BoxCollider"}, {"size", {200, 1, 200}}}}}},
            {{"name", "Cam"},
             {"tag", "MainCamera"},
             {"position", {0, 2, -5}},
             {"components", {{{"type", "Camera"}}, {{"type", "ARPGcameraC"}}}}},
            {{"instance", "Animal_" + animalName}, {"position", {0, 0.05, 0}}, {"set", animalSet}},
        });
        if (enemyZ > 0)
            objects.push_back({{"name", "Dummy"},
                               {"tag", "Enemy"},
                               {"position", {0, 0.75, enemyZ}},
                               {"components",
                                {{{"type", "StatusC"},
                                  {"maxHealth", 5000},
                                  {"health", 5000},
                                  {"deathBody", {{{"template", "PlayerHitSpark"}}}}},
                                 {{"type", "BoxCollider"}, {"size", {1.2, 1.5, 1.2}}}}}});
        for (const json& o : extra) objects.push_back(o);
        EXPECT_TRUE(
            eng::content().loadSceneFromJson(tw.world(), "AnimalField", {{"objects", objects}}, "AnimalField", err))
            << err;
        animal = eng::find(animalName);
        eng::Transform* m = animal ? animal->transform().find("Model") : nullptr;
        model = m ? &m->gameObject() : nullptr;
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
    ASSERT_NE(f.model, nullptr);
    if (a.stateMachine) {
        const std::string& state = f.model->getComponent<eng::Animator>()->currentState(0);
        EXPECT_TRUE(state == "Walk" || state == "Run") << state;
    } else {
        EXPECT_TRUE(f.model->getComponent<eng::Animation>()->isPlaying(a.name + "Walk"));
    }

    // Sideways input swings the camera and with it the animal, which keeps that heading when
    // the stick is let go (standing to bite, say) and walks it when pushed on again.
    eng::touch().setAxis("Vertical", 0);
    eng::touch().setAxis("Horizontal", 1);
    f.tw.step(18);
    eng::touch().setAxis("Horizontal", 0);
    f.tw.step(10);
    eng::Vec3 heading = f.animal->transform().forward();
    EXPECT_LT(eng::Vec3::dot(heading, {0, 0, 1}), 0.5f);
    eng::touch().setAxis("Vertical", 1);
    eng::Vec3 from = f.animal->transform().position();
    f.tw.stepSeconds(1);
    eng::Vec3 walked = f.animal->transform().position() - from;
    walked.y = 0;
    heading = f.animal->transform().forward();
    EXPECT_GT(walked.magnitude(), 3.f);
    EXPECT_GT(eng::Vec3::dot(walked.normalized(), heading), 0.9f);
    EXPECT_GT(eng::Vec3::dot(f.model->transform().forward(), heading), 0.999f);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_EQ(f.complaints(), "");
}

// Only the model turns to the meal; the heading the camera gave the animal stays, and the
// model faces that heading again once the button is let go.
TEST_P(AnimalsTest, EatingTurnsTheModelToTheBodyAndBack) {
    const AnimalCase& a = GetParam();
    json meal = {{"name", "Meal"}, {"tag", "ragdol"}, {"position", {3, 0.3, 0}}};
    Field f(a.name, 0, json::object(), json::array({meal}));
    ASSERT_NE(f.model, nullptr);
    eng::Quat heading = f.animal->transform().rotation();

    eat::press = true;
    f.tw.step(3);
    eng::Vec3 toMeal = eng::find("Meal")->transform().position() - f.model->transform().position();
    toMeal.y = 0;
    eng::Vec3 facing = f.model->transform().forward();
    facing.y = 0;
    EXPECT_GT(eng::Vec3::dot(facing.normalized(), toMeal.normalized()), 0.95f);
    EXPECT_GT(std::abs(eng::Quat::dot(f.animal->transform().rotation(), heading)), 0.999f);
    EXPECT_EQ(f.model->getComponent<eng::Animator>()->currentState(0), "Eat");

    eat::press = false;
    f.tw.step();
    EXPECT_GT(std::abs(eng::Quat::dot(f.model->transform().localRotation(), eng::Quat::identity())), 0.9999f);
    EXPECT_EQ(f.complaints(), "");
}

TEST_P(AnimalsTest, HeldAttackHurtsAnEnemyInFront) {
    const AnimalCase& a = GetParam();
    Field f(a.name, a.enemyZ);
    ASSERT_NE(f.enemy, nullptr);

    ASSERT_NE(f.model, nullptr);
    auto shownOnModel = [&]() -> std::string {
        if (a.stateMachine) return f.model->getComponent<eng::Animator>()->currentState(0);
        const eng::ClipState* top = f.model->getComponent<eng::Animation>()->player().topState();
        return top && top->clip ? top->clip->name : "";
    };
    eng::touch().press("Fire3");
    // The combo plays over the movement clips, so the model shows it.
    int biteFrames = 0;
    for (int i = 0; i < 90; ++i) {
        f.tw.step();
        if (shownOnModel().find("Attack") != std::string::npos) ++biteFrames;
    }
    eng::touch().release("Fire3");
    EXPECT_GT(biteFrames, 45);  // most of the time it is held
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

// In aim mode the attack point turns to what the screen centre shows, past the animal's own
// body, so the skill flies ahead into the creature in view rather than away behind.
TEST_P(AnimalsTest, AimModeSendsTheSkillTowardTheScreenCentre) {
    const AnimalCase& a = GetParam();
    json set = {{"AttackTriggerC", {{"skillEquip", a.projectileSlot}}}};
    Field f(a.name, 9, set);
    eng::prefs().setInt(keys::Level, 5);
    eng::keys().press("p");
    f.tw.step();
    eng::keys().release("p");
    f.tw.step(20);
    auto* attack = f.animal->getComponent<AttackTriggerC>();
    ASSERT_EQ(attack->aimingType, AimType::Raycast);
    const eng::Vec3 view = attack->Maincam->transform().forward();
    const eng::Vec3 aim = attack->attackPoint->transform().forward();
    EXPECT_GT(eng::Vec3::dot(aim, view), 0.9f) << "the attack point faces the view";

    eng::touch().press("Fire2");
    f.tw.step();
    eng::touch().release("Fire2");
    for (int i = 0; i < 120 && f.enemyLoss() == 0; ++i) f.tw.step();
    EXPECT_GT(f.enemyLoss(), 0);
}

// A jump press of any length that starts a jump lifts the animal its full jump height, at any
// frame rate: even a one-frame tap, which only one physics step sees, leaves the ground for good.
TEST_P(AnimalsTest, AOneFrameJumpTapGivesTheFullRise) {
    const AnimalCase& a = GetParam();
    for (float fps : {30.f, 60.f, 144.f}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(fps)) + " fps");
        Field f(a.name, 0, json::object(), json::array(), 1.f / fps);
        const CharacterMotorC& motor = *f.animal->getComponent<CharacterMotorC>();
        const float ground = f.animal->transform().position().y;
        float peak = ground;
        auto frame = [&] {
            f.tw.step();
            peak = std::max(peak, f.animal->transform().position().y);
        };
        // A tap between two physics steps starts nothing; the next one does.
        const float before = motor.jumping.lastStartTime;
        for (int tries = 0; tries < 4 && motor.jumping.lastStartTime == before; ++tries) {
            eng::touch().press("Jump");
            frame();
            eng::touch().release("Jump");
            frame();
        }
        ASSERT_NE(motor.jumping.lastStartTime, before) << "no tap started a jump";
        for (int i = 0; i < static_cast<int>(fps * 1.5f); ++i) frame();
        EXPECT_GT(peak - ground, 0.95f * motor.jumping.baseHeight);
        EXPECT_NEAR(f.animal->transform().position().y, ground, 0.02f) << "landed again";
    }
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
            eng::Transform* skin = animal->transform().find("Model/" + a.name + "Skin" + std::to_string(k));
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
