// Every scene of the build list and every template loads, and every reference a component
// needs is set in the data.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/data/SceneLoader.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

// References a component fills itself at run time, so the data leaves them empty.
const std::map<std::string, const char*> kFoundAtRunTime = {
    {"AIsetC.animator", "taken from mainModel when empty"},
    {"ownAI.animator", "taken from mainModel when empty"},
    {"PatrollingAiC.animator", "taken from mainModel when empty"},
    {"ownPatrollingAi.animator", "taken from mainModel when empty"},
    {"AIfriendC.animator", "taken from mainModel when empty"},
    {"AIsetC.followTarget", "the spawned player, or the nearest target in sight"},
    {"ownAI.followTarget", "the nearest target in sight"},
    {"AIfriendC.followTarget", "the nearest enemy, else dummyTarget"},
    {"AIfriendC.master", "the summoner (pets) or the chosen animal, set when it appears"},
    {"MonsterSkillC.eff", "the effect spawned by the skill"},
    {"eatgameplay.ragdol", "the first body found each frame"},
    {"eatgameplay.player", "the player found each frame"},
    {"eatgameplay.eatscript", "the scene's eat button, found at start"},
    {"eatgameplay.item", "a slot no rule reads"},
    {"ShowEnemyHealthC.target", "the last creature hit"},
    {"AttackTriggerC.pet", "the pet summoned by the skill"},
    {"AttackTriggerC.MaincamPrefab", "a slot no rule reads"},
    {"BulletStatusC.shooter", "set by the attacker when it spawns the payload"},
    {"idleinocent.player", "found by tag"},
    {"idleinocent.cam", "found by tag"},
    {"idleinocent.attackSound", "the sound of the attacker it hears"},
    {"InocentHuman.player", "found by tag"},
    {"InocentHuman.cam", "found by tag"},
    {"SnakeControlScript.col", "the snake's own collider"},
    {"poison.Player", "the creature that touches the pool when empty"},
    {"HealthEnergy.targetPlayer", "found by tag, so the bars follow whichever animal plays"},
    {"HealthEnergy.statusC", "the status of targetPlayer"},
    {"ARPGcameraC.target", "the chosen animal, aimed by SpawnPlayerC"},
    {"ARPGcameraC.targetBody", "the chosen animal"},
    {"ARPGcameraC.ragdol", "the body being eaten"},
    {"ARPGcameraC.player", "found by tag"},
    {"ARPGcameraNew.target", "the chosen animal, aimed by SpawnPlayerC"},
    {"ARPGcameraNew.targetBody", "the chosen animal"},
    {"ARPGcameraNew.ragdol", "the body being eaten"},
    {"ARPGcameraNew.player", "found by tag"},
    {"Waves.mesh", "the object's own copy of its mesh"},
};

// References a template leaves to the scene that instances it (checked there).
const std::set<std::string> kFilledByTheScene = {
    "AttackTriggerC.Maincam",
    "AttackTriggerC.info",
    "eatgameplay.eatbtn",
    "gameplay.Enemy",
    "gameplay.human",
    // the level's panels and animals, for the poison pool, the den and the family
    "poison.gamePlay",
    "poison.fail",
    "poison.map",
    "poison.cfpp",
    "poison.score",
    "InDen.Playeranim",
    "InDen.Mateanim",
    "InDen.Childanim",
    "InDen.mate",
    "InDen.child",
    "InDen.player",
    "InDen.pati",
    "InDen.cfpp1",
    "AIfriendC.dummyTarget",
};

struct ContentFixture : ::testing::Test {
    eng::test::TestWorld tw;
    std::string error;
    void SetUp() override {
        eng::content().setRoot("content");
        ASSERT_TRUE(eng::content().loadBuildList(error)) << error;
        ASSERT_TRUE(eng::content().loadResources(error)) << error;
        eng::content().install(tw.world());
    }
    void TearDown() override { eng::content().setRoot("content"); }
};

// Empty slots of one value dumped from a field: null itself, or nulls inside arrays and records.
void emptySlots(const eng::Json& v, const std::string& at, std::vector<std::string>& out) {
    if (v.is_null()) {
        out.push_back(at);
    } else if (v.is_array()) {
        for (size_t i = 0; i < v.size(); ++i) emptySlots(v[i], at + "[" + std::to_string(i) + "]", out);
    } else if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) emptySlots(it.value(), at + "." + it.key(), out);
    }
}

std::string lines(const std::vector<std::string>& items) {
    std::string all;
    for (const auto& e : items) all += e + "\n";
    return all;
}

void collectEmpty(const eng::GameObject& o, const std::string& file, bool isTemplate, std::vector<std::string>& out) {
    for (const auto& c : o.components()) {
        const eng::TypeInfo* t = c->typeInfo();
        if (!t) continue;
        for (const eng::FieldInfo& f : t->fields) {
            std::string key = t->name + "." + f.name;
            if (kFoundAtRunTime.count(key) || (isTemplate && kFilledByTheScene.count(key))) continue;
            std::vector<std::string> slots;
            emptySlots(eng::dumpField(*c, f.name), key, slots);
            for (const std::string& s : slots) out.push_back(file + ": " + o.path() + ": " + s);
        }
    }
    for (const eng::Transform* child : o.transform().children())
        collectEmpty(child->gameObject(), file, isTemplate, out);
}

TEST_F(ContentFixture, EverySceneOfTheBuildListLoadsWithItsReferencesSet) {
    ASSERT_FALSE(eng::content().buildList().empty());
    std::vector<std::string> empty;
    for (const std::string& scene : eng::content().buildList()) {
        ASSERT_TRUE(eng::content().loadScene(tw.world(), scene, error)) << error;
        for (const auto& o : tw.world().objects())
            if (o->isLive() && !o->transform().parent() && !o->isDestroyed() &&
                o->sceneId() == tw.world().activeScene().id)
                collectEmpty(*o, scene, false, empty);
    }
    EXPECT_TRUE(empty.empty()) << lines(empty);
}

TEST_F(ContentFixture, EveryTemplateLoadsWithItsReferencesSet) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("content/templates"))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    ASSERT_FALSE(names.empty());
    std::sort(names.begin(), names.end());
    std::vector<std::string> empty;
    for (const std::string& name : names) {
        eng::GameObject* root = eng::content().templateRoot(tw.world(), name, error);
        ASSERT_NE(root, nullptr) << error;
        collectEmpty(*root, name, true, empty);
    }
    EXPECT_TRUE(empty.empty()) << lines(empty);
}

}  // namespace
}  // namespace prowl
