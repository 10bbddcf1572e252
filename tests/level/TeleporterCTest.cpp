// Teleporters: the player records the spawn point and the map loads; anything else, or a
// map outside the build list, changes nothing.
#include "level/TeleporterC.h"

#include <gtest/gtest.h>

#include "engine/components/Physics.h"
#include "engine/core/World.h"
#include "level/StatusC.h"
#include "tests/support/TestWorld.h"

using namespace prowl;

namespace {

// One trigger gate that leads to Level2, in a world whose loader is a stub: it notes each name it
// is asked for and swaps in an empty scene. A test can then tell a load from a refusal by what
// loaded holds.
struct GateScene {
    eng::test::TestWorld tw;
    std::vector<std::string> loaded;
    TeleporterC* gate = nullptr;

    GateScene() {
        tw.world().setBuildList({"Boot", "Level1", "Level2"});
        // The lambda holds this scene's address and writes to loaded through it, so a GateScene
        // must stay where it was built.
        tw.world().setSceneLoader([this](eng::World& w, const std::string& name, std::string&) {
            loaded.push_back(name);
            w.replaceScene(name, {});
            return true;
        });
        eng::GameObject& g = tw.object("Gate");
        auto& box = g.addComponent<eng::BoxCollider>();
        box.isTrigger = true;
        box.size = {2, 2, 2};
        gate = &g.addComponent<TeleporterC>();
        gate->teleportToMap = "Level2";
        gate->spawnPointName = "FromGate";
    }

    // A walker that survives loads, so its status can be read after the map changes.
    StatusC& walker(const char* tag) {
        // Starts at x = 10, clear of the 2-unit box, so the gate is entered only when a test moves
        // the walker.
        eng::GameObject& o = tw.object("Walker", {10, 0, 0});
        o.setTag(tag);
        o.addComponent<eng::CharacterController>();
        auto& st = o.addComponent<StatusC>();
        st.spawnPointName = "Old";
        tw.world().dontDestroyOnLoad(&o);
        return st;
    }
};

}  // namespace

TEST(TeleporterC, PlayerEnteringRecordsTheSpawnPointAndLoadsTheMap) {
    GateScene s;
    StatusC& st = s.walker("Player");
    // The walker is still outside during these steps, so the move below is a real change from
    // outside to inside.
    s.tw.step(2);
    st.transform().setPosition({0, -1, 0});
    s.tw.step(3);
    EXPECT_EQ(s.loaded, std::vector<std::string>{"Level2"});
    EXPECT_EQ(st.spawnPointName, "FromGate");
}

TEST(TeleporterC, RefusedEntriesChangeNothing) {
    struct Case {
        const char* tag;
        const char* map;
        bool refusedLogged;
    };
    // Each case breaks one condition: the tag, then a map name shaped like a path, then a plain
    // name missing from the list. The map faults log the build list error; a wrong tag does not.
    for (const Case& c :
         {Case{"Enemy", "Level2", false}, Case{"Player", "../saves/prefs", true}, Case{"Player", "Level9", true}}) {
        SCOPED_TRACE(std::string(c.tag) + " -> " + c.map);
        GateScene s;
        s.gate->teleportToMap = c.map;
        StatusC& st = s.walker(c.tag);
        s.tw.step(2);
        st.transform().setPosition({0, -1, 0});
        s.tw.step(3);
        EXPECT_TRUE(s.loaded.empty());
        EXPECT_EQ(st.spawnPointName, "Old");
        EXPECT_EQ(s.tw.log().contains(eng::LogLevel::Error, "not a scene of the build list"), c.refusedLogged);
    }
}

TEST(TeleporterC, ChangeMapButtonLoadsOnlyBuildListScenes) {
    {
        GateScene s;
        // Called directly with no walker in the scene, so the button path depends on no collision.
        s.gate->ChangeMap();
        s.tw.step();
        EXPECT_EQ(s.loaded, std::vector<std::string>{"Level2"});
    }
    {
        GateScene s;
        s.gate->teleportToMap = "/tmp/evil";
        s.gate->ChangeMap();
        s.tw.step();
        EXPECT_TRUE(s.loaded.empty());
        EXPECT_TRUE(s.tw.log().contains(eng::LogLevel::Error, "/tmp/evil"));
    }
}
