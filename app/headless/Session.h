#pragma once
// One headless run: boots the game's content into a world, then plays it frame by frame at a
// fixed frame time with the bot and/or an input script feeding the inputs, optionally
// recording them and tracing fields, and keeps the figures of the summary line.
//
// The caller opens the stores (a data folder, or memory in tests) before starting.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/common/CommandLine.h"
#include "app/common/RunLogs.h"
#include "app/headless/Bot.h"
#include "app/headless/InputScript.h"
#include "app/headless/JournalReplay.h"
#include "app/headless/LevelJournal.h"
#include "app/headless/Trace.h"
#include "engine/core/Ref.h"
#include "engine/host/SimulatedHost.h"
#include "engine/store/FileOps.h"

namespace eng {
class World;
class HostRecorder;
}  // namespace eng

namespace prowl {
class StatusC;
}

namespace prowl::headless {

// The runner's command line: the options both front ends share, then its own.
struct Options : cli::SharedOptions {
    int missions = 1;
    std::optional<float> maxSeconds;
    std::optional<bool> bot;  // unset: on, unless an input script plays
    std::string input, record, trace, watch;
    std::string deathReplay;  // the last seconds before each death, played again, as a trace
    int traceEvery = 1;
    bool quiet = false;
    // What the simulated rewarded video does: plays to the end and pays, is closed after its
    // time without paying, or fails to show at once.
    enum class VideoResult { Complete, Skip, Fail } videoResult = VideoResult::Complete;

    bool botOn() const { return bot.value_or(input.empty()); }
    // Simulated seconds the run may take: the option, or enough for the missions asked.
    float timeLimit() const { return maxSeconds.value_or(120.f + 900.f * float(missions)); }
};

// False with `error` set on a bad option; `help` is set for --help.
bool parseOptions(int argc, char** argv, Options& o, std::string& error, bool& help);
// What --help prints.
std::string helpText();
// Applies --pref and --coins to the open stores.
void seedStores(const Options& o);

// One play-through of a mission (a level load; a revive stays in it): its kills up to the
// win, the player's own among them, and the simulated seconds it took.
struct MissionRecord {
    int mission = 0;
    std::string outcome = "running";
    int kills = 0;
    int playerKills = 0;
    double seconds = 0;
};

class Session {
public:
    explicit Session(Options o);
    ~Session();

    // Keeps the level journal in this file (the data folder's); without it the journal is
    // kept in memory only (death replays). Temporary for a folder removed after the run: the
    // same writes without the syncs. Before start().
    void keepJournal(std::filesystem::path file, eng::FileOps& ops = eng::systemFileOps(),
                     eng::Durability durability = eng::Durability::Durable);

    // Loads the content and the first scene; false with a message when the data is bad, or
    // when the input script, watch list or a file to write is (then inputRefused()).
    // With --resume it carries on the journal's level instead when there is one; a journal
    // that is refused is set aside, and start() returns false with resumeRefused() saying
    // why (the stores are as they were: a new Session without --resume starts as usual).
    bool start(std::string& error);
    bool inputRefused() const { return inputRefused_; }
    const std::string& resumeRefused() const { return resumeRefused_; }
    // After a resume: the frame the game was handed back on, and how long it took.
    bool resumed() const { return resumed_; }
    int64_t resumedAt() const { return resumedAt_; }
    double resumeWallSeconds() const { return resumeWall_; }
    const JournalRecorder& journal() const { return *journal_; }
    // One frame: inputs, the frame itself, figures, trace.
    void frame();
    bool finished() const;
    void run();  // frames until finished, with progress lines unless quiet

    eng::World& world() { return *world_; }
    int64_t frames() const { return frames_; }
    int kills() const { return kills_; }
    int playerKills() const { return playerKills_; }
    // Every play-through so far, the current one last.
    const std::vector<MissionRecord>& missionTable() const { return missionTable_; }
    int missionsWon() const { return missionsWon_; }
    const std::string& outcome() const { return outcome_; }
    // A scene that failed to load during the run (the run stops there).
    const std::string& dataError() const { return dataError_; }
    // A scripted event that could not be carried out when it was due (the run stops there).
    const std::string& scriptError() const { return feed_.error(); }
    int deaths() const { return death_.deaths(); }
    int revives() const { return death_.revives(); }
    uint64_t stateHash() const;
    nlohmann::json summary(double wallSeconds) const;
    std::string progressLine() const;

private:
    void observe();
    // What the feed recorded for the frame that just ran, to --record and the journal.
    void takeRecorded(bool journal = true);
    void installQuitHook();
    nlohmann::json frontEndState() const;
    void installHost(const eng::SimulatedHost::Config& config);
    bool resume(const JournalData& data, bool tornTail, std::string& error);
    // The main menu's "Resume mission N": offered for a usable journal, taken after the frame
    // its button was pressed in.
    void offerResume(const OpenJournal& open);
    void resumeFromMenu();
    void replaceWorld();
    void replayDeath();

    Options opt_;
    cli::RunLogs logs_;
    eng::HostRecorder* host_ = nullptr;
    std::unique_ptr<eng::World> world_;
    InputFeed feed_;
    Bot bot_;
    std::vector<TimedEvent> script_;
    size_t nextEvent_ = 0;
    std::ofstream record_, trace_, deathTrace_;
    std::ostringstream recorded_;
    Trace tracer_;
    std::filesystem::path journalFile_;
    eng::FileOps* journalOps_ = &eng::systemFileOps();
    eng::Durability journalDurability_ = eng::Durability::Durable;
    std::unique_ptr<JournalRecorder> journal_;
    std::string contentVersion_;
    bool resumeAsked_ = false;
    std::string resumeRefused_;
    bool resumed_ = false;
    bool resumedTornTail_ = false;
    int64_t resumedAt_ = 0;
    double resumeWall_ = 0;
    int deathReplays_ = 0;

    int64_t frames_ = 0;
    double nextProgress_ = 10;
    int kills_ = 0;
    int playerKills_ = 0;
    int lastPlayerKills_ = 0;
    double missionStart_ = 0;
    std::vector<MissionRecord> missionTable_;
    int missionsWon_ = 0;
    int mission_ = 0;
    int lvlScore_ = 0;
    int levelAtWin_ = 0;
    int lastKills_ = 0;
    bool successUp_ = false, failUp_ = false;
    const void* lastController_ = nullptr;
    // A resumed level's controller is the one the journal's start had seen: its row of the
    // mission table goes on rather than a new one.
    bool adoptController_ = false;
    bool quit_ = false;
    bool inputRefused_ = false;
    DeathWatch death_;
    int lastCoins_ = 0;
    int64_t coinsEarned_ = 0, coinsSpent_ = 0;
    std::string outcome_ = "running";
    std::string dataError_;
};

}  // namespace prowl::headless
