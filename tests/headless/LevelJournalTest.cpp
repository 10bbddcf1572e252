// The level journal read back (what is refused and why, what a crash leaves that is still
// usable), a death played again beside the live run, and the main menu's resume.

#include "app/headless/LevelJournal.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/headless/Session.h"
#include "engine/log/Log.h"
#include "engine/store/Journal.h"
#include "engine/store/Stores.h"
#include "tests/engine/store/TempDir.h"

namespace prowl::headless {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Writes journals by hand or through real headless sessions, then checks what reading them back
// accepts, refuses or resumes. Tests work in Folders of their own, whose destructor deletes
// whatever was left there. The table test feeds variants of header() and small chunks to
// readJournal, while the session tests let a scripted walk produce the journal or the trace. The
// preference and funds stores are shared state outside the Session, so they are reset or opened
// before a session starts, and the walk closes its stores before a test opens the same folder
// again.
class Folder {
public:
    Folder() {
        std::random_device r;
        // The process id together with a random number keeps test programs running side by side
        // out of each other's folders.
        path_ = fs::temp_directory_path() /
                ("prowl-journal-test-" + std::to_string(::getpid()) + "-" + std::to_string(r()));
        fs::create_directories(path_);
    }
    ~Folder() {
        // The error_code overload keeps a failed delete from throwing; an exception leaving a
        // destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path operator/(const std::string& name) const { return path_ / name; }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Serves both as the content in header() and as the version handed to readJournal, so a journal
// matches unless a case overrides the key.
const std::string kVersion = "0123456789abcdef";

// Entries in `changes` replace whole top-level values. A null stays in the header as null instead
// of removing the key, which is how the case without a level is made.
std::string header(json changes = json::object()) {
    json h = {
        {"format", kJournalFormat}, {"rules", kRulesVersion}, {"content", kVersion}, {"frame", 100}, {"mission", 3},
        {"scene", "Safari"},        {"dt", 1.0 / 60}};
    h.update(changes);
    return h.dump();
}

TEST(LevelJournalTest, AJournalIsRefusedForItsContentVersionAndDamageButATornTailIsNot) {
    // The first number after @end is the last frame the chunk covers. From the header's frame 100
    // the chunks reach 220 and then 340, so the sound case ends at 340 with two events and two
    // checks.
    const std::string chunk1 = "f101 axis Vertical 1\n@end 220 42\n";
    const std::string chunk2 = "f230 press Fire3\n@end 340 43\n";
    const struct {
        const char* name;
        std::string header;
        std::vector<std::string> records;
        const char* refused;  // empty: usable
    } cases[] = {
        {"sound", header(), {chunk1, chunk2}, ""},
        {"other content", header({{"content", "fedcba9876543210"}}), {chunk1}, "played on other content"},
        {"another format", header({{"format", kJournalFormat + 1}}), {chunk1}, "another version of the game"},
        {"other rules", header({{"rules", kRulesVersion + 1}}), {chunk1}, "another version of the game"},
        {"no level in the header", header({{"scene", nullptr}}), {chunk1}, "lacks what a level start needs"},
        {"a chunk without its end", header(), {"f101 axis Vertical 1\n", chunk2}, "record 1, line 1: the chunk has"},
        {"frames going back", header(), {chunk1, "@dt 150 0x1p-5\n@end 400 1\n"}, "record 2, line 1"},
        {"input before the level", header(), {"f90 axis Vertical 1\n@end 220 42\n"}, "outside the frames"},
        {"an unknown line", header(), {"@warp 120\n@end 220 42\n"}, "unknown journal line"},
        {"a bad input line", header(), {"f101 fly away\n@end 220 42\n"}, "unknown event 'fly'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Folder dir;
        const fs::path file = dir / kJournalFileName;
        std::string error;
        // Creation must succeed for the bad cases too: the writer stores the records as given, and
        // the refusal has to come from readJournal.
        ASSERT_TRUE(eng::JournalFile::Writer::create(eng::systemFileOps(), file, c.header, c.records, error)) << error;
        OpenJournal open = readJournal(eng::systemFileOps(), file, kVersion);
        // The first character of an empty string is its terminator, so only the usable case enters
        // this branch.
        if (!*c.refused) {
            ASSERT_EQ(open.status, OpenJournal::Status::Usable) << open.reason;
            EXPECT_EQ(open.data.startFrame, 100);
            EXPECT_EQ(open.data.endFrame, 340);
            EXPECT_EQ(open.data.mission, 3);
            ASSERT_EQ(open.data.events.size(), 2u);
            EXPECT_EQ(open.data.checks.size(), 2u);
            continue;
        }
        EXPECT_EQ(open.status, OpenJournal::Status::Refused);
        EXPECT_NE(open.reason.find(c.refused), std::string::npos) << open.reason;
        // Set aside, never removed: it can still be looked at.
        eng::LogCapture log;
        // The log capture must already exist here, because this call is what logs the refusal.
        setJournalAside(eng::systemFileOps(), file, open.reason);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_TRUE(fs::exists(dir / (std::string(kJournalFileName) + ".refused")));
        EXPECT_TRUE(log.contains("journal refused"));
    }

    // A crash in the middle of an append leaves a torn last record: the journal holds
    // everything before it.
    Folder dir;
    const fs::path file = dir / kJournalFileName;
    std::string error;
    ASSERT_TRUE(eng::JournalFile::Writer::create(eng::systemFileOps(), file, header(), {chunk1, chunk2}, error));
    // Five bytes off the end fall inside the second record, so only chunk1 survives and the end
    // frame drops from 340 to 220.
    fs::resize_file(file, fs::file_size(file) - 5);
    OpenJournal torn = readJournal(eng::systemFileOps(), file, kVersion);
    ASSERT_EQ(torn.status, OpenJournal::Status::Usable) << torn.reason;
    EXPECT_TRUE(torn.tornTail);
    EXPECT_EQ(torn.data.endFrame, 220);
    // A file that does not exist is reported as None, distinct from a journal that is there but
    // refused.
    EXPECT_EQ(readJournal(eng::systemFileOps(), dir / "none", kVersion).status, OpenJournal::Status::None);
}

// Turns the snake of mission 1 towards the poison bog south-west of the safari's start and
// walks it in: it dies there 20 simulated seconds in, with nobody else's help.
void writeWalkIntoTheBog(const fs::path& file) {
    // The turn lasts from frame 1 until frame 14 sets the axis back to 0; the forward axis set at
    // frame 15 is never released, so the walk continues. The temporary stream closes at the end of
    // the statement, so the script is complete before a session opens it.
    std::ofstream(file) << "f1 axis Mouse X -1\nf14 axis Mouse X 0\nf15 axis Vertical 1\n";
}

Options bogRun(const fs::path& script) {
    Options o;
    o.start = "Safari";
    o.prefs = {{"Level", "1"}, {"StartLevel", "2"}};
    o.input = script.string();
    // Leaves about four seconds beyond the death at roughly 20, so the run can end by failure
    // before the time limit.
    o.maxSeconds = 24;
    o.quiet = true;
    return o;
}

// Both stores are reset and then seeded before the session starts, so two calls with the same
// prefs begin alike and their state hashes and frame counts can be compared.
json playedThrough(Options o) {
    eng::setPrefs(nullptr);
    eng::setFunds(nullptr);
    seedStores(o);
    Session s(o);
    std::string error;
    // A fatal assertion needs a void function; this one returns a value, so it records the failure
    // and carries on.
    EXPECT_TRUE(s.start(error)) << error;
    s.run();
    return s.summary(0);
}

// Walks into the bog for `seconds` on the folder's own stores, keeping the level's journal
// there, as a killed game would have left it: the frames it got to and its summary.
struct Walked {
    int64_t frames = 0;
    json summary;
};
// Returns through `out` because ASSERT_TRUE needs a void function. A fatal failure leaves only
// this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
void journaledBogWalk(const Folder& dir, const fs::path& journal, float seconds, Walked& out) {
    writeWalkIntoTheBog(dir / "bog.txt");
    eng::openStores(dir.path(), 0);
    Options o = bogRun(dir / "bog.txt");
    // Callers pass 12 and 6, short of the death at about 20 seconds, so the level is still being
    // played when the run stops.
    o.maxSeconds = seconds;
    seedStores(o);
    Session s(o);
    s.keepJournal(journal);
    std::string error;
    ASSERT_TRUE(s.start(error)) << error;
    s.run();
    out = {s.frames(), s.summary(0)};
    eng::closeStores();
}

std::vector<json> linesOf(const fs::path& file) {
    std::vector<json> out;
    std::ifstream in(file);
    // Expects one JSON value per line. A malformed or blank line makes the parse throw, while a
    // file that cannot be opened gives an empty list.
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
}

// Plays the same script twice, once plainly and once with the death replay on. Equal hashes and
// frame counts show that replaying did not disturb the live run.
TEST(LevelJournalTest, TheLastTenSecondsBeforeADeathArePlayedAgainAndTheRunGoesOnAsItWould) {
    Folder dir;
    writeWalkIntoTheBog(dir / "bog.txt");
    Options plain = bogRun(dir / "bog.txt");
    plain.trace = (dir / "live.jsonl").string();
    plain.watch = "Snake.transform.position";
    const json live = playedThrough(plain);
    ASSERT_EQ(live["outcome"], "failure") << "the walk did not end in the bog: " << live.dump();

    Options watched = bogRun(dir / "bog.txt");
    watched.deathReplay = (dir / "death.jsonl").string();
    watched.watch = "Snake.StatusC.health";
    const json replayed = playedThrough(watched);
    EXPECT_EQ(replayed["stateHash"], live["stateHash"]) << "the replay leaked into the live run";
    EXPECT_EQ(replayed["frames"], live["frames"]);

    const std::vector<json> trace = linesOf(dir / "death.jsonl");
    // Guards the indexing below, which needs the header line and at least one frame.
    ASSERT_GT(trace.size(), 2u);
    const json& head = trace.front();
    const int64_t death = head["deathFrame"], first = head["firstFrame"];
    EXPECT_EQ(head["deathReplay"], 1);
    // Both ends count: a death at frame 1200 would need a first frame of 601, as 1200 - 601 + 1 =
    // 600. With the header line the trace then has 601 entries.
    EXPECT_EQ(death - first + 1, 600) << "ten seconds at 60 frames a second";
    ASSERT_EQ(trace.size(), size_t(death - first + 2));
    EXPECT_EQ(trace[1]["frame"], first);
    EXPECT_EQ(trace.back()["frame"], death);
    EXPECT_TRUE(trace.back()["camera"].contains("position"));
    EXPECT_EQ(trace.back()["player"]["name"], "Snake");
    EXPECT_TRUE(trace.back().contains("Snake.StatusC.health"));
    // What the replay shows is what happened in the run.
    for (const json& l : linesOf(dir / "live.jsonl")) {
        if (l["frame"] == first || l["frame"] == death - 1) {
            // The header takes index 0, so frame f sits at f - first + 1: the first replayed frame
            // at 1 and the one before the death at 599.
            const json& shown = trace[size_t(l["frame"].get<int64_t>() - first + 1)];
            EXPECT_EQ(shown["player"]["position"], l["Snake.transform.position"]) << "frame " << l["frame"];
        }
    }
}

// The main menu offers the journal's mission; the bot presses it and plays on from there.
TEST(LevelJournalTest, TheBotTakesTheMainMenusResume) {
    Folder dir;
    const fs::path journal = dir / kJournalFileName;
    Walked stopped;
    ASSERT_NO_FATAL_FAILURE(journaledBogWalk(dir, journal, 12, stopped));
    eng::openStores(dir.path(), 0);
    Options o;
    o.quiet = true;
    // Bounds the loop below: if the resume is never pressed, finished() ends it.
    o.maxSeconds = 40;
    Session s(o);
    s.keepJournal(journal);
    std::string error;
    ASSERT_TRUE(s.start(error)) << error;
    // Keeping a journal does not resume it by itself; that waits for the press in the menu.
    EXPECT_FALSE(s.resumed());
    while (!s.resumed() && !s.finished()) s.frame();
    ASSERT_TRUE(s.resumed()) << "the bot never pressed the menu's resume";
    EXPECT_EQ(s.resumedAt(), stopped.frames);
    // The loop stops as soon as the resume has happened, so the state can be compared with the
    // stopped run before further frames change it.
    EXPECT_EQ(s.summary(0)["stateHash"], stopped.summary["stateHash"]);
    eng::closeStores();
}

// A journal whose checks pass but whose front-end figures are not of the kinds written is
// refused and set aside like any damage, the saved progress as it was.
TEST(LevelJournalTest, AJournalWithUnusableFrontEndFiguresIsRefusedNotCrashedOn) {
    Folder dir;
    const fs::path journal = dir / kJournalFileName;
    Walked stopped;
    ASSERT_NO_FATAL_FAILURE(journaledBogWalk(dir, journal, 6, stopped));
    eng::JournalFile::Read written = eng::JournalFile::read(eng::systemFileOps(), journal);
    ASSERT_EQ(written.status, eng::JournalFile::Status::Ok) << written.problem;
    json h = json::parse(written.header);
    ASSERT_TRUE(h.contains("frontEnd"));
    // Still valid JSON, so the header parses and the refusal has to come from reading the figures
    // themselves.
    h["frontEnd"]["missionTable"] = json::array({json::array({1, "running", "many", 0, 0})});
    std::string error;
    ASSERT_TRUE(eng::JournalFile::Writer::create(eng::systemFileOps(), journal, h.dump(), written.records, error));
    const std::string prefsBefore = eng::readText(dir / "prefs.json");

    eng::openStores(dir.path(), 0);
    Options o;
    o.quiet = true;
    // Asks for the resume at start, without the menu, so start() itself fails and resumeRefused()
    // holds the reason.
    o.resume = true;
    Session s(o);
    s.keepJournal(journal);
    EXPECT_FALSE(s.start(error));
    EXPECT_NE(s.resumeRefused().find("front end's figures are unusable"), std::string::npos) << s.resumeRefused();
    eng::closeStores();
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_TRUE(fs::exists(dir / (std::string(kJournalFileName) + ".refused")));
    // Compared after the stores are closed, so a write made on closing would show up too.
    EXPECT_EQ(eng::readText(dir / "prefs.json"), prefsBefore);
}

}  // namespace
}  // namespace prowl::headless
