#include "app/headless/Session.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/host/HostActivity.h"
#include "engine/store/Stores.h"
#include "level/StatusC.h"

namespace prowl::headless {
namespace {

TEST(SessionTest, ABadStartSceneIsADataErrorNotACrash) {
    // --start loads only scenes of the build list, however the name points at a file.
    const std::string content = std::filesystem::absolute("content").string();
    for (std::string start : {std::string("NoSuchScene"), content + "/scenes/Safari",
                              std::string("../content/scenes/Safari"), std::string("scenes/../scenes/Safari")}) {
        SCOPED_TRACE(start);
        eng::setPrefs(nullptr);
        eng::setFunds(nullptr);
        Options o;
        o.start = start;
        o.quiet = true;
        Session s(o);
        std::string error;
        EXPECT_FALSE(s.start(error));
        EXPECT_NE(error.find("'" + start + "' is not in the build list"), std::string::npos) << error;
    }
}

// A scene that breaks mid-run stops the run with the loader's message; nothing crashes.
TEST(SessionTest, ASceneThatFailsToLoadMidRunEndsTheRunWithItsError) {
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("prowl-session-bad-" + std::to_string(::getpid()));
    fs::create_directories(root / "scenes");
    std::ofstream(root / "build.json") << R"({"scenes": ["Boot", "Sample"]})";
    std::ofstream(root / "resources.json") << "{}";
    std::ofstream(root / "scenes" / "Boot.json")
        << R"({"objects": [{"name": "Splash", "components": [{"type": "Splash"}]}]})";
    std::ofstream(root / "scenes" / "Sample.json") << "{ broken";
    eng::setPrefs(nullptr);
    eng::setFunds(nullptr);
    Options o;
    o.content = root.string();
    o.quiet = true;
    o.maxSeconds = 30;
    Session s(o);
    std::string error;
    ASSERT_TRUE(s.start(error)) << error;
    s.run();
    EXPECT_NE(s.dataError().find("Sample.json"), std::string::npos) << s.dataError();
    EXPECT_LT(s.world().time().unscaledTime, 13.0);  // the splash's 12 s, then the failed load
    fs::remove_all(root);
}

// The summary's kills are deaths: two creatures killed in one frame are two kills.
TEST(SessionTest, KillsCountEveryDeath) {
    eng::setPrefs(nullptr);
    eng::setFunds(nullptr);
    Options o;
    o.start = "Safari";
    o.quiet = true;
    o.bot = false;
    o.prefs = {{"Level", "1"}, {"StartLevel", "2"}};
    Session s(o);
    seedStores(o);
    std::string error;
    ASSERT_TRUE(s.start(error)) << error;
    s.frame();
    s.frame();
    for (const char* name : {"Jackal1", "Jackal2"}) {
        eng::GameObject* jackal = s.world().find(name);
        ASSERT_NE(jackal, nullptr) << name;
        jackal->getComponent<StatusC>()->OnDamage(100000, 0);
    }
    s.frame();
    EXPECT_EQ(s.kills(), 2);
    EXPECT_EQ(s.summary(0)["kills"], 2);
}

struct Played {
    std::string hash;
    int kills = 0;
    int64_t frames = 0;
    int playerHealthLost = 0;
};

Played playSafari(Options o) {
    eng::setPrefs(nullptr);
    eng::setFunds(nullptr);
    o.start = "Safari";
    o.quiet = true;
    o.prefs = {{"Level", "1"}};
    Session s(o);
    seedStores(o);
    std::string error;
    EXPECT_TRUE(s.start(error)) << error;
    s.run();
    EXPECT_EQ(s.dataError(), "");
    return {s.summary(0)["stateHash"].get<std::string>(), s.kills(), s.frames()};
}

// A minute of a level with the bot at the controls, under the sanitizers in the test build;
// then the recording of that minute replayed without the bot ends in the same state.
TEST(SessionTest, BotPlaysAMinuteOfALevelAndItsRecordingReplaysIt) {
    auto rec = std::filesystem::temp_directory_path() / ("prowl-session-test-" + std::to_string(::getpid()) + ".txt");
    Options o;
    o.maxSeconds = 60;
    o.missions = 100;  // the whole minute, whatever the bot wins
    o.seed = 3;
    o.record = rec.string();
    Played first = playSafari(o);
    EXPECT_GT(first.kills, 0) << "the bot should win fights in a minute of mission 1";

    Options replay;
    replay.maxSeconds = 60;
    replay.missions = 100;
    replay.seed = 3;
    replay.input = rec.string();
    Played second = playSafari(replay);
    EXPECT_EQ(second.frames, first.frames);
    EXPECT_EQ(second.hash, first.hash);
    std::filesystem::remove(rec);
}

}  // namespace
}  // namespace prowl::headless
