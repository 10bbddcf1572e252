// The level journal against SIGKILL. A recorded input is played in a child process that is
// killed at a random frame, or in the middle of one of the journal's writes, and the runner
// is started again on the same data folder with --resume: it must reach the stateHash, the
// kills and the mission table an uninterrupted run of the same input reaches, at the same
// frame. Fifty stops; a refused journal is a miss, not a wrong resume, and is counted with
// its reason.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/headless/LevelJournal.h"
#include "app/headless/Session.h"
#include "engine/store/FileOps.h"
#include "engine/store/Stores.h"

namespace prowl::headless {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path prowlProgram() { return fs::read_symlink("/proc/self/exe").parent_path() / "prowl"; }

// Two missions of the safari played from its start: two journals, with a level switch
// between them, in about 18 simulated seconds.
std::vector<std::string> runArgs() {
    return {"--start", "Safari", "--pref", "Level=1", "--pref", "StartLevel=2", "--missions", "2", "--quiet"};
}

// The runner as a player starts it; its summary line.
json runProwl(std::vector<std::string> args) {
    args.insert(args.begin(), prowlProgram().string());
    int out[2];
    if (::pipe(out) != 0) return nullptr;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 2);
        ::close(out[0]);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The summary is the last line.
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t line = text.rfind('\n');
    return json::parse(line == std::string::npos ? text : text.substr(line + 1), nullptr, false);
}

// Where the child stops: before a frame, or inside the n-th write to the journal's files,
// after `cut` of its bytes reached the file.
struct Stop {
    std::optional<int64_t> frame;
    int write = 0;
    double cut = 0;
    std::string describe() const {
        return frame ? "before frame " + std::to_string(*frame)
                     : "in journal write " + std::to_string(write) + " after " +
                           std::to_string(static_cast<int>(cut * 100)) + "% of it";
    }
};

// The real file system, but the process is killed in the middle of a chosen write to a
// journal file (the journal, or the temporary a new one is made in).
class KillingFileOps final : public eng::FileOps {
public:
    explicit KillingFileOps(Stop stop) : stop_(stop) {}
    int openRead(const fs::path& f) override { return real().openRead(f); }
    int createExclusive(const fs::path& f) override {
        int fd = real().createExclusive(f);
        if (fd >= 0 && f.filename().string().rfind(kJournalFileName, 0) == 0) journal_.insert(fd);
        return fd;
    }
    int openFolder(const fs::path& f) override { return real().openFolder(f); }
    int stat(int fd, Info& info) override { return real().stat(fd, info); }
    ssize_t read(int fd, void* b, size_t n) override { return real().read(fd, b, n); }
    ssize_t write(int fd, const void* data, size_t n) override {
        if (!stop_.frame && journal_.count(fd) && ++writes_ == stop_.write) {
            const size_t part = static_cast<size_t>(stop_.cut * static_cast<double>(n));
            if (part > 0) real().write(fd, data, part);
            ::raise(SIGKILL);
        }
        return real().write(fd, data, n);
    }
    int sync(int fd) override { return real().sync(fd); }
    int close(int fd) override {
        journal_.erase(fd);
        return real().close(fd);
    }
    int rename(const fs::path& a, const fs::path& b) override { return real().rename(a, b); }
    int unlink(const fs::path& f) override { return real().unlink(f); }
    bool exists(const fs::path& p) override { return real().exists(p); }
    int list(const fs::path& f, std::vector<std::string>& names) override { return real().list(f, names); }

private:
    static eng::FileOps& real() { return eng::systemFileOps(); }
    Stop stop_;
    std::set<int> journal_;
    int writes_ = 0;
};

// In the child: the runner's own loop over the data folder, killed at the stop. Exits with
// 10 when the run ended before the stop came.
[[noreturn]] void playUntilKilled(const fs::path& data, const fs::path& script, const Stop& stop) {
    Options o;
    std::vector<std::string> args = runArgs();
    args.insert(args.begin(), "prowl");
    args.push_back("--input");
    args.push_back(script.string());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    std::string error;
    bool help = false;
    if (!parseOptions(static_cast<int>(argv.size()), argv.data(), o, error, help)) ::_exit(20);
    eng::openStores(data, 0);
    seedStores(o);
    KillingFileOps ops(stop);
    {
        Session s(o);
        s.keepJournal(data / kJournalFileName, ops);
        if (!s.start(error)) ::_exit(21);
        while (!s.finished()) {
            if (stop.frame && s.frames() + 1 == *stop.frame) ::raise(SIGKILL);
            s.frame();
        }
    }
    ::_exit(10);
}

// One stop, in a process of its own: the child killed at the stop, then the runner started
// again with --resume. Writes the resumed run's summary (or {"ended": true} when the run
// ended before the stop came) to `out`.
[[noreturn]] void trial(const fs::path& data, const fs::path& script, const Stop& stop, int out) {
    fs::remove_all(data);
    fs::create_directories(data);
    json result;
    const pid_t child = ::fork();
    if (child == 0) playUntilKilled(data, script, stop);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 10) {
        result = {{"ended", true}};
    } else if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
        result = {{"error", "the child ended with status " + std::to_string(status)}};
    } else {
        std::vector<std::string> args = runArgs();
        for (const std::string& a : {std::string("--data-dir"), data.string(), std::string("--input"), script.string(),
                                     std::string("--resume")})
            args.push_back(a);
        result = runProwl(args);
        if (!result.is_object()) result = {{"error", "the resumed run failed"}};
    }
    const std::string text = result.dump();
    if (::write(out, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ::_exit(2);
    fs::remove_all(data);
    ::_exit(0);
}

TEST(JournalKillTest, FiftyStopsAtRandomFramesAndInsideJournalWritesGiveNoWrongResume) {
    const fs::path base = fs::temp_directory_path() / ("prowl-kill-test-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
    const fs::path script = base / "input.txt";

    // The input: what the bot did in such a run; then that input played without a stop.
    std::vector<std::string> args = runArgs();
    for (const std::string& a :
         {std::string("--data-dir"), (base / "recording").string(), std::string("--record"), script.string()})
        args.push_back(a);
    const json recorded = runProwl(args);
    ASSERT_TRUE(recorded.is_object()) << "the recording run failed";
    args = runArgs();
    for (const std::string& a :
         {std::string("--data-dir"), (base / "reference").string(), std::string("--input"), script.string()})
        args.push_back(a);
    const json reference = runProwl(args);
    ASSERT_TRUE(reference.is_object());
    ASSERT_EQ(reference["stateHash"], recorded["stateHash"]);
    const int64_t frames = reference["frames"];
    ASSERT_GT(frames, 600);

    // Three stops at a time, each in a process of its own.
    struct Running {
        Stop stop;
        int pipe;
    };
    std::map<pid_t, Running> running;
    std::mt19937 random(20240607);
    int stops = 0, resumed = 0, wrong = 0, afresh = 0, drawn = 0, resumedAfterWrite = 0, torn = 0;
    std::map<std::string, int> refused;
    auto draw = [&] {
        Stop stop;
        // Seven in ten at a frame, three inside a write of the journal (the header of a new
        // one included), cut anywhere from nothing written to all of it.
        if (drawn++ % 10 < 7) {
            stop.frame = std::uniform_int_distribution<int64_t>(1, frames)(random);
        } else {
            stop.write = std::uniform_int_distribution<int>(1, 12)(random);
            stop.cut = std::uniform_real_distribution<double>(0, 1)(random);
        }
        return stop;
    };
    while ((stops + static_cast<int>(running.size()) < 50 && drawn < 200) || !running.empty()) {
        if (stops + static_cast<int>(running.size()) < 50 && running.size() < 3 && drawn < 200) {
            const Stop stop = draw();
            int p[2];
            ASSERT_EQ(::pipe(p), 0);
            const pid_t worker = ::fork();
            ASSERT_GE(worker, 0);
            if (worker == 0) {
                ::close(p[0]);
                trial(base / ("stop-" + std::to_string(drawn)), script, stop, p[1]);
            }
            ::close(p[1]);
            running[worker] = {stop, p[0]};
            continue;
        }
        int status = 0;
        const pid_t done = ::wait(&status);
        ASSERT_TRUE(running.count(done));
        const Running r = running[done];
        running.erase(done);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(r.pipe, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
        ::close(r.pipe);
        const json after = json::parse(text, nullptr, false);
        const Stop& stop = r.stop;
        ASSERT_TRUE(after.is_object()) << stop.describe() << ": no result";
        ASSERT_FALSE(after.contains("error")) << stop.describe() << ": " << after["error"];
        if (after.contains("ended")) continue;  // the run ended before the stop came: draw again
        ++stops;
        const bool same = after["stateHash"] == reference["stateHash"] && after["frames"] == reference["frames"] &&
                          after["kills"] == reference["kills"] && after["missionTable"] == reference["missionTable"];
        if (after.contains("resumeRefused")) {
            ++refused[after["resumeRefused"].get<std::string>().substr(0, 160)];
        } else if (after["resumed"].is_null()) {
            // No journal in place: the stop came while the next level's journal was being
            // made, its level not begun, the last one's finished. An ordinary start, on the
            // progress the stores kept.
            ++afresh;
            EXPECT_FALSE(stop.frame) << stop.describe() << ": no journal to resume in the middle of a level";
        } else {
            ++resumed;
            if (!stop.frame) ++resumedAfterWrite;
            if (after["resumed"].value("tornRecordDropped", false)) ++torn;
            if (!same) {
                ++wrong;
                ADD_FAILURE() << stop.describe() << ": resumed at frame " << after["resumed"]["frame"]
                              << " and ended at frame " << after["frames"] << " with " << after["stateHash"]
                              << " and missions " << after["missionTable"] << ", the uninterrupted run at frame "
                              << frames << " with " << reference["stateHash"] << " and missions "
                              << reference["missionTable"];
            }
        }
    }
    int refusals = 0;
    for (const auto& [why, n] : refused) {
        std::printf("refused %d time(s): %s\n", n, why.c_str());
        refusals += n;
    }
    std::printf("stops %d: resumed %d (wrong %d; %d stopped inside a journal write, %d with a torn last record "
                "dropped), refused %d, between two levels' journals %d\n",
                stops, resumed, wrong, resumedAfterWrite, torn, refusals, afresh);
    RecordProperty("resumed", resumed);
    RecordProperty("refused", refusals);
    EXPECT_EQ(stops, 50);
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(resumed, 40) << "most stops leave a journal to resume";
    fs::remove_all(base);
}

}  // namespace
}  // namespace prowl::headless
