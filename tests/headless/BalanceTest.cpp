// The fight is the player's: an animal that walks for five seconds and then does nothing never
// wins a mission, whoever else is out there, and the bot, which fights, wins all twenty with
// most of every mission's kills its own.
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "app/headless/Session.h"
#include "engine/store/Stores.h"

namespace prowl::headless {
namespace {

namespace fs = std::filesystem;

struct Played {
    std::string outcome;
    int missionsWon = 0;
    std::vector<MissionRecord> table;
};

// Runs one session to its end and copies out the results, because the Session is gone when this
// returns. The checks are EXPECT because gtest's ASSERT macros need a function that returns void.
Played play(Options o) {
    eng::setPrefs(nullptr);
    eng::setFunds(nullptr);
    o.quiet = true;
    Session s(o);
    seedStores(o);
    std::string error;
    EXPECT_TRUE(s.start(error)) << error;
    s.run();
    EXPECT_EQ(s.dataError(), "");
    return {s.outcome(), s.missionsWon(), s.missionTable()};
}

class IdleAnimal : public ::testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(IdleAnimal, NeverWinsTheMission) {
    const auto [map, mission] = GetParam();
    // The process id, map and mission make the name unique, so cells run in parallel processes
    // don't overwrite each other's script.
    const fs::path script =
        fs::temp_directory_path() / ("prowl-walk-" + std::to_string(::getpid()) + "-" + map + std::to_string(mission));
    // The unnamed stream closes at the end of this statement, so the script is on disk before
    // play() reads it.
    std::ofstream(script) << "f1 axis Vertical 1\nt5 axis Vertical 0\n";
    Options o;
    o.start = map;
    o.prefs = {{"StartLevel", "2"}, {"Level", std::to_string(mission)}};
    o.input = script.string();
    o.maxSeconds = 300;
    const Played r = play(o);
    fs::remove(script);
    EXPECT_NE(r.outcome, "success");
    EXPECT_EQ(r.missionsWon, 0);
}

INSTANTIATE_TEST_SUITE_P(Balance, IdleAnimal,
                         ::testing::Combine(::testing::Values("Safari", "Jungle"), ::testing::Values(1, 2, 3, 10, 20)),
                         [](const auto& cell) {
                             // Turns the cell ("Safari", 10) into SafariMission10; gtest wants
                             // unique names without spaces or punctuation.
                             return std::string(std::get<0>(cell.param)) + "Mission" +
                                    std::to_string(std::get<1>(cell.param));
                         });

class BotCampaign : public ::testing::TestWithParam<int> {};

TEST_P(BotCampaign, WinsAllTwentyMissionsWithMostKillsItsOwn) {
    Options o;
    o.missions = 20;
    o.seed = static_cast<uint64_t>(GetParam());
    const Played r = play(o);
    EXPECT_EQ(r.missionsWon, 20);
    int won = 0;
    for (const MissionRecord& m : r.table) {
        if (m.outcome != "success") continue;
        ++won;
        SCOPED_TRACE("mission " + std::to_string(m.mission));
        // The nth won row must be mission n, so a skipped, repeated or reordered win fails here.
        EXPECT_EQ(m.mission, won);
        // Seventy per cent in whole numbers: 7 of 10 kills gives 70 >= 70 and passes, 6 of 10
        // gives 60 and fails.
        EXPECT_GE(m.playerKills * 10, m.kills * 7) << m.playerKills << " of " << m.kills << " kills are the player's";
    }
    EXPECT_EQ(won, 20);
}

INSTANTIATE_TEST_SUITE_P(Balance, BotCampaign, ::testing::Values(1, 2, 3));

}  // namespace
}  // namespace prowl::headless
