// Summoning a pet from a payload: the old pet falls and dies through its status, the new one follows
// the summoner; broken set-ups are reported and only remove the payload.
#include "level/SpawnPetC.h"

#include <gtest/gtest.h>

#include "ai/AIfriendC.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/World.h"
#include "level/BulletStatusC.h"
#include "level/Keys.h"
#include "level/StatusC.h"
#include "level/gameplay.h"
#include "player/AttackTriggerC.h"
#include "tests/support/TestWorld.h"

using namespace prowl;

namespace {

// Where the pet stood when it appeared, before its AI turned it.
class SpawnPose : public eng::Component {
public:
    eng::Vec3 position{};
    float yaw = 0;
    void awake() override {
        position = transform().position();
        yaw = transform().eulerAngles().y;
    }
};

struct PetScene {
    eng::test::TestWorld tw;
    eng::GameObject* summoner = nullptr;
    AttackTriggerC* atk = nullptr;
    eng::GameObject* petTemplate = nullptr;
    eng::GameObject* payloadTemplate = nullptr;

    PetScene() {
        summoner = &tw.object("Dragon");
        summoner->setTag("Player");
        summoner->transform().setEulerAngles({0, 30, 0});
        atk = &summoner->addComponent<AttackTriggerC>();

        petTemplate = &tw.world().createInert("Pup");
        petTemplate->addComponent<StatusC>();
        petTemplate->addComponent<AIfriendC>();
        petTemplate->addComponent<SpawnPose>();

        payloadTemplate = &tw.world().createInert("SummonPayload");
        payloadTemplate->addComponent<BulletStatusC>();
        payloadTemplate->addComponent<SpawnPetC>().petPrefab = petTemplate;
    }

    // What the skill cast does: spawn the payload and name its shooter.
    eng::Ref<eng::GameObject> summon(eng::Vec3 at, eng::GameObject* shooter) {
        eng::Ref<eng::GameObject> p = eng::instantiate(payloadTemplate, at, {});
        p->getComponent<BulletStatusC>()->shooter = shooter;
        tw.step();
        return p;
    }
};

}  // namespace

PROWL_COMPONENT(SpawnPose) {}

TEST(SpawnPetC, SummonedPetAppearsAboveThePayloadAndFollowsTheSummoner) {
    PetScene s;
    eng::Ref<eng::GameObject> payload = s.summon({2, 0, 3}, s.summoner);
    s.tw.step();

    eng::GameObject* pet = s.atk->pet.get();
    ASSERT_NE(pet, nullptr);
    const SpawnPose* pose = pet->getComponent<SpawnPose>();
    EXPECT_NEAR(pose->position.x, 2, 1e-4);
    EXPECT_NEAR(pose->position.y, 0.3f, 1e-4);
    EXPECT_NEAR(pose->position.z, 3, 1e-4);
    EXPECT_NEAR(pose->yaw, 30, 1e-3);
    EXPECT_EQ(pet->getComponent<AIfriendC>()->master.get(), s.summoner);
    EXPECT_FALSE(payload) << "the payload removes itself";
}

// Death stamps the briefing index from the prefs whatever the tag, which shows the old
// pet's status got the call even though an "Ally" is not removed by it: it stays in the level,
// fallen (0 health, down, no longer an "Ally" for enemies to chase), so pets never pile up.
TEST(SpawnPetC, SummoningAgainKillsTheFirstPetButAnAllyStaysInTheLevel) {
    PetScene s;
    eng::prefs().setInt(keys::CurrentLevel, 7);
    s.summon({}, s.summoner);
    eng::Ref<eng::GameObject> first = s.atk->pet.get();
    ASSERT_TRUE(first);
    StatusC* firstStatus = first->getComponent<StatusC>();
    EXPECT_NE(firstStatus->Currentlevel, 7);

    s.summon({5, 0, 0}, s.summoner);
    s.tw.step();
    ASSERT_TRUE(s.atk->pet);
    EXPECT_NE(s.atk->pet.get(), first.get());
    EXPECT_EQ(firstStatus->Currentlevel, 7);
    EXPECT_NE(s.atk->pet->getComponent<StatusC>()->Currentlevel, 7) << "only the old pet dies";
    EXPECT_TRUE(first) << "an Ally survives Death";
    EXPECT_TRUE(first->activeSelf());
    EXPECT_FALSE(gameplay::Isdead);
    EXPECT_EQ(firstStatus->health, 0);
    EXPECT_TRUE(firstStatus->dead);
    EXPECT_EQ(first->tag(), "Untagged");
    EXPECT_EQ(s.atk->pet->tag(), "Ally");
}

TEST(SpawnPetC, BrokenSummonIsReportedAndOnlyRemovesThePayload) {
    struct Case {
        const char* name;
        const char* logPart;
    };
    for (const Case& c : {Case{"no shooter", "no shooter"}, Case{"shooter without attack", "no AttackTriggerC"},
                          Case{"no pet template", "no petPrefab"}}) {
        SCOPED_TRACE(c.name);
        PetScene s;
        eng::GameObject* shooter = s.summoner;
        if (std::string(c.name) == "no shooter") shooter = nullptr;
        if (std::string(c.name) == "shooter without attack") shooter = &s.tw.object("Rock");
        if (std::string(c.name) == "no pet template") s.payloadTemplate->getComponent<SpawnPetC>()->petPrefab = nullptr;

        eng::Ref<eng::GameObject> payload = s.summon({}, shooter);
        s.tw.step();
        EXPECT_FALSE(payload);
        EXPECT_FALSE(s.atk->pet);
        EXPECT_EQ(eng::find("Pup"), nullptr);
        EXPECT_TRUE(s.tw.log().contains(eng::LogLevel::Error, c.logPart));
    }
}
