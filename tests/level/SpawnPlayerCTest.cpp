// Placing the player on level start: a travelling player goes to its recorded spawn point
// and keeps its own camera; otherwise a fresh player is spawned and wired to the follow
// camera, the cursor and the enemies.
#include "level/SpawnPlayerC.h"

#include <gtest/gtest.h>

#include "ai/AIsetC.h"
#include "engine/core/World.h"
#include "engine/gui/Gui.h"
#include "level/StatusC.h"
#include "player/ARPGcameraC.h"
#include "player/AttackTriggerC.h"
#include "tests/support/TestWorld.h"

using namespace prowl;

namespace {

// Inert templates are not found by tag, so a template tagged "Player" does not add to the count; a
// copy spawned from it would.
int countTagged(const char* tag) {
    std::vector<eng::GameObject*> out;
    eng::findAllWithTag(tag, out);
    return int(out.size());
}

// A player that came from another map, with its own camera, plus the scene's camera.
struct TravellerScene {
    eng::test::TestWorld tw;
    eng::GameObject* player = nullptr;
    eng::GameObject* ownCam = nullptr;
    eng::GameObject* sceneCam = nullptr;
    eng::GameObject* templ = nullptr;

    // The argument is the object name of the point the player asks for. Only "PlayerSpawn2"
    // exists, so any other name plays the missing-point case.
    explicit TravellerScene(const char* spawnPointName) {
        ownCam = &tw.object("PlayerCam");
        ownCam->setTag("MainCamera");
        sceneCam = &tw.object("SceneCam");
        sceneCam->setTag("MainCamera");

        player = &tw.object("Bear", {1, 0, 1});
        player->setTag("Player");
        player->addComponent<StatusC>().spawnPointName = spawnPointName;
        // This reference marks which of the two "MainCamera" objects belongs to the player.
        // Without it nothing here would tell them apart.
        player->addComponent<AttackTriggerC>().Maincam = ownCam;

        // Player, spawn point and spawner all stand at different places, so the final position
        // shows which one was used.
        eng::GameObject& point = tw.object("PlayerSpawn2", {5, 0, 7});
        point.transform().setEulerAngles({0, 90, 0});

        templ = &tw.world().createInert("PlayerTemplate");
        templ->setTag("Player");
        tw.object("Spawner", {-3, 0, 0}).addComponent<SpawnPlayerC>().player = templ;
    }
};

}  // namespace

TEST(SpawnPlayerC, PresentPlayerGoesToItsSpawnPointAndKeepsOnlyItsCamera) {
    TravellerScene s("PlayerSpawn2");
    s.tw.step(2);

    EXPECT_EQ(countTagged("Player"), 1) << "no second player may be spawned";
    eng::Vec3 p = s.player->transform().position();
    EXPECT_NEAR(p.x, 5, 1e-4);
    EXPECT_NEAR(p.z, 7, 1e-4);
    EXPECT_NEAR(s.player->transform().eulerAngles().y, 90, 1e-3);
    // The scene's own camera must be gone, or a search by tag could return the wrong one.
    EXPECT_EQ(eng::findWithTag("MainCamera"), s.ownCam);
    EXPECT_EQ(countTagged("MainCamera"), 1);
}

// A point that cannot be found leaves the player at (1, 0, 1). It is not moved to the spawner, and
// no second player appears.
TEST(SpawnPlayerC, PresentPlayerStaysPutWhenTheSpawnPointIsMissing) {
    TravellerScene s("NoSuchPoint");
    s.tw.step(2);

    eng::Vec3 p = s.player->transform().position();
    EXPECT_NEAR(p.x, 1, 1e-4);
    EXPECT_NEAR(p.z, 1, 1e-4);
    EXPECT_EQ(countTagged("Player"), 1);
}

TEST(SpawnPlayerC, FreshPlayerIsWiredToCameraCursorAndEveryEnemy) {
    eng::test::TestWorld tw;
    // The lock state is global and outlives the test world, so it is reset here and again at the
    // end.
    eng::cursor::setLockState(eng::CursorLock::None);
    eng::GameObject& camObj = tw.object("Camera");
    camObj.setTag("MainCamera");
    auto& cam = camObj.addComponent<ARPGcameraC>();

    std::vector<AIsetC*> ais;
    for (const char* n : {"Wolf", "Boar"}) {
        eng::GameObject& e = tw.object(n, {20, 0, 0});
        e.setTag("Enemy");
        ais.push_back(&e.addComponent<AIsetC>());
    }
    tw.object("Scarecrow").setTag("Enemy");  // no AI: reported, not fatal

    eng::GameObject& templ = tw.world().createInert("PlayerTemplate");
    templ.setTag("Player");
    eng::GameObject& spawner = tw.object("Spawner", {3, 0, 4});
    spawner.transform().setEulerAngles({0, 45, 0});
    auto& sp = spawner.addComponent<SpawnPlayerC>();
    sp.player = &templ;
    // Spawning and all the wiring happen within this single step.
    tw.step();

    eng::GameObject* fresh = eng::findWithTag("Player");
    ASSERT_NE(fresh, nullptr);
    // The tag search must return the spawned copy and not the template, which keeps the same tag.
    EXPECT_NE(fresh, &templ);
    EXPECT_NEAR(fresh->transform().position().x, 3, 1e-4);
    EXPECT_NEAR(fresh->transform().position().z, 4, 1e-4);
    // Position and yaw both come from the spawner object.
    EXPECT_NEAR(fresh->transform().eulerAngles().y, 45, 1e-3);
    EXPECT_EQ(sp.mainCam.get(), &camObj);
    EXPECT_EQ(cam.target.get(), fresh);
    EXPECT_EQ(eng::cursor::lockState(), eng::CursorLock::Locked);
    // Both enemies with an AIsetC get the new player as their target, even though a third "Enemy"
    // without one is in the level.
    for (AIsetC* ai : ais) EXPECT_EQ(ai->followTarget.get(), fresh);
    EXPECT_TRUE(tw.log().contains(eng::LogLevel::Error, "Scarecrow"));
    eng::cursor::setLockState(eng::CursorLock::None);
}

// With neither a player in the level nor a template to copy, the spawner only logs an error.
TEST(SpawnPlayerC, NoTemplateAndNoPlayerSpawnsNobody) {
    eng::test::TestWorld tw;
    tw.object("Spawner").addComponent<SpawnPlayerC>();
    tw.step();
    EXPECT_EQ(eng::findWithTag("Player"), nullptr);
    EXPECT_TRUE(tw.log().contains(eng::LogLevel::Error, "no player template"));
}
