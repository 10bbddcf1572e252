// The stores under a process that stops, a power cut, or a failing system call at every
// single call of a run of saves: whatever a restart finds is a state that was committed
// (or the one being saved at that moment), never an older one, never a damaged file.

#include <cstdio>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "engine/store/FundsStore.h"
#include "engine/store/PrefsStore.h"
#include "tests/engine/store/SimulatedDisk.h"

namespace eng {
namespace {

using nlohmann::json;
using test::SimulatedDisk;

const std::string kPrefs = "/data/prefs.json";
const std::string kFunds = "/data/funds.json";

json prefsState(const PrefsStore& p) {
    return {{"Level", p.getInt("Level", -1)},
            {"SceneSelection", p.hasKey("SceneSelection") ? p.getString("SceneSelection") : "(none)"},
            {"volume", p.getFloat("volume", -1.f)}};
}

json fundsState(const FundsStore& f) { return {{"coins", f.balance()}, {"gems", f.balance("gems")}}; }

// A player's progress: first save on an empty folder, then rotations, a spend, a change of
// one store only, a deleted key.
using Step = std::function<void(PrefsStore&, FundsStore&)>;
const std::vector<Step> kSteps = {
    [](PrefsStore& p, FundsStore& f) {
        p.setInt("Level", 1);
        p.setString("SceneSelection", "M1");
        f.add("coins", 100);
    },
    [](PrefsStore& p, FundsStore& f) {
        p.setInt("Level", 2);
        f.add("coins", 250);
    },
    [](PrefsStore& p, FundsStore& f) {
        p.setInt("Level", 3);
        f.add("coins", -150);
        f.add("gems", 4);
    },
    [](PrefsStore& p, FundsStore&) { p.setString("SceneSelection", "M2"); },
    [](PrefsStore& p, FundsStore& f) {
        p.deleteKey("SceneSelection");
        p.setInt("Level", 4);
        f.add("coins", 2000);
    },
    [](PrefsStore& p, FundsStore&) {
        p.setFloat("volume", 0.5f);
        p.setInt("Level", 5);
    },
};

// What one store has committed, and what it was saving when the run stopped.
struct Committed {
    json state;
    std::optional<json> inFlight;
};
struct Progress {
    Committed prefs, funds;
};

// Plays the steps, saving both stores after each the way the engine's flush does, with
// `plan` armed once the stores are open. After a failed save, `afterFailure` looks at the
// disk and the save is tried once more, which must succeed. Stops when the process does.
Progress play(SimulatedDisk& disk, SimulatedDisk::Plan plan,
              const std::function<void(const Progress&)>& afterFailure = {},
              Durability durability = Durability::Durable) {
    LogCapture quiet;
    PrefsStore prefs(kPrefs, disk, durability);
    FundsStore funds(kFunds, 0, disk, durability);
    Progress run{{prefsState(prefs)}, {fundsState(funds)}};
    disk.arm(plan);
    auto save = [&](auto& store, Committed& committed, json state) {
        if (!store.dirty() || disk.stopped()) return;
        committed.inFlight = state;
        bool saved = store.save();
        if (!saved && !disk.stopped()) {
            if (afterFailure) afterFailure(run);
            saved = store.save();
            EXPECT_TRUE(saved) << "the save after a failed " << disk.struck() << " failed too";
        }
        if (saved) committed = {state};
    };
    for (const Step& step : kSteps) {
        step(prefs, funds);
        save(prefs, run.prefs, prefsState(prefs));
        save(funds, run.funds, fundsState(funds));
        if (disk.stopped()) break;
    }
    return run;
}

// Opens the stores on what a restart finds; empty when both hold a committed state.
std::string problemsAfterRestart(SimulatedDisk restart, const Progress& run) {
    LogCapture log;
    PrefsStore prefs(kPrefs, restart);
    FundsStore funds(kFunds, 0, restart);
    std::string problems;
    auto check = [&](const char* name, const json& found, const Committed& committed) {
        if (found == committed.state || (committed.inFlight && found == *committed.inFlight)) return;
        problems += std::string(name) + " reopened as " + found.dump() + ", committed " + committed.state.dump() +
                    (committed.inFlight ? ", being saved " + committed.inFlight->dump() : std::string()) + "; ";
    };
    check("prefs", prefsState(prefs), run.prefs);
    check("funds", fundsState(funds), run.funds);
    if (log.contains("moved aside")) problems += "a damaged file was set aside; ";
    return problems;
}

TEST(StoreCrashTest, AStopOrPowerCutAtEveryCallOfASaveLeavesACommittedState) {
    int stopPoints = 0, restarts = 0, lost = 0;
    for (int call = 0;; ++call) {
        SimulatedDisk disk;
        const Progress run = play(disk, {.stopAt = call});
        if (!disk.stopped()) break;  // past the last call of the run
        ++stopPoints;
        std::vector<SimulatedDisk> afterwards = {disk.afterKill()};
        for (size_t kept = 0; kept <= disk.unsyncedChanges(); ++kept) afterwards.push_back(disk.afterPowerCut(kept));
        for (size_t i = 0; i < afterwards.size(); ++i) {
            ++restarts;
            const std::string problems = problemsAfterRestart(std::move(afterwards[i]), run);
            if (!problems.empty()) {
                ++lost;
                ADD_FAILURE() << "stopped at call " << call << " (" << disk.struck() << "), "
                              << (i == 0 ? "process killed" : "power cut") << ": " << problems;
            }
        }
    }
    std::printf("stop points %d, restarts checked %d, states lost %d\n", stopPoints, restarts, lost);
    RecordProperty("stopPoints", stopPoints);
    RecordProperty("restarts", restarts);
    EXPECT_GT(stopPoints, 60);  // every call of ten saves was tried
    EXPECT_EQ(lost, 0);
}

TEST(StoreCrashTest, AFailureAtEveryCallOfASaveKeepsTheLastCommittedStateAndTheRetrySaves) {
    int failPoints = 0;
    for (int call = 0;; ++call) {
        SimulatedDisk disk;
        const int error = call % 2 ? ENOSPC : EIO;
        const Progress run = play(disk, {.failAt = call, .failErrno = error}, [&](const Progress& now) {
            EXPECT_EQ(problemsAfterRestart(disk.afterKill(), now), "") << "failed " << disk.struck() << " at " << call;
        });
        if (disk.struck().empty()) break;  // past the last call of the run
        ++failPoints;
        EXPECT_FALSE(run.prefs.inFlight || run.funds.inFlight);
        EXPECT_EQ(problemsAfterRestart(disk.afterKill(), run), "") << "after all saves, failed call " << call;
    }
    std::printf("failing calls tried %d\n", failPoints);
    EXPECT_GT(failPoints, 60);
}

// A data folder that goes at the end of the run: no sync at all (a plan that fails the
// first one never strikes), and the renames are the durable ones, so a killed process
// still leaves a committed state at every call; only a power cut is not provided for.
TEST(StoreCrashTest, TemporaryStoresSyncNothingAndAKillAtEveryCallStillLeavesACommittedState) {
    {
        SimulatedDisk disk;
        const Progress run = play(disk, {.failNamed = "sync"}, {}, Durability::Temporary);
        EXPECT_EQ(disk.struck(), "");
        EXPECT_EQ(problemsAfterRestart(disk.afterKill(), run), "");
        SimulatedDisk durable;
        play(durable, {.failNamed = "sync"});
        EXPECT_EQ(durable.struck(), "sync");
    }
    int stopPoints = 0;
    for (int call = 0;; ++call) {
        SimulatedDisk disk;
        const Progress run = play(disk, {.stopAt = call}, {}, Durability::Temporary);
        if (!disk.stopped()) break;
        ++stopPoints;
        EXPECT_EQ(problemsAfterRestart(disk.afterKill(), run), "")
            << "stopped at call " << call << " (" << disk.struck() << ")";
    }
    EXPECT_GT(stopPoints, 40);
}

}  // namespace
}  // namespace eng
