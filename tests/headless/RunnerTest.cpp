// The runner program itself, started the way a player or a script starts it, for what only
// the whole process shows: its data folder, the lock on it, and its exit status.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/store/DataLock.h"

namespace prowl::headless {
namespace {

namespace fs = std::filesystem;

// Runs the built runner as a child process and judges it from outside, by its output, its exit
// status and the files it leaves. runProwl holds the child at a pipe until the caller's hook has
// run, then reads the merged output to its end and reaps the child before returning a Ran. The
// fixture gives each test a fresh root folder, in which the test first prepares damaged stores, a
// held lock or planted links.
struct Launch {
    std::string tmpdir;                      // TMPDIR of the run
    bool noRoomForFiles = false;             // every write to a file fails, as on a full disk
    std::function<void(pid_t)> beforeStart;  // runs once the process id is known
};

struct Ran {
    // Stays -1 when the program could not be launched, which matches no exit status a test
    // expects.
    int status = -1;
    std::string output;  // stdout and stderr, interleaved
    nlohmann::json summary;

    bool says(const std::string& text) const { return output.find(text) != std::string::npos; }
};

// The link names the running test program, so the runner is looked for in the same build folder,
// whatever the working directory.
fs::path prowlProgram() { return fs::read_symlink("/proc/self/exe").parent_path() / "prowl"; }

Ran runProwl(std::vector<std::string> args, const Launch& how = {}) {
    Ran ran;
    const fs::path program = prowlProgram();
    if (!fs::exists(program)) {
        ADD_FAILURE() << program << " is not built";
        return ran;
    }
    args.insert(args.begin(), program.string());
    // These pointers borrow the strings in `args`, which must not change from here on; execv needs
    // the closing null.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // `go` carries the one byte that releases the child, `out` brings its output back.
    int go[2], out[2];
    if (::pipe(go) != 0 || ::pipe(out) != 0) {
        ADD_FAILURE() << "pipe";
        return ran;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(go[1]);
        ::close(out[0]);
        char ready;
        // If the parent closes the pipe without writing, the read returns 0 and the child exits.
        // That works only because the child has closed its own copy of the write end.
        if (::read(go[0], &ready, 1) != 1) ::_exit(126);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        if (!how.tmpdir.empty()) ::setenv("TMPDIR", how.tmpdir.c_str(), 1);
        if (how.noRoomForFiles) {
            ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
            // The limit and the ignored signal both survive execv. The limit covers files but not
            // pipes, so the output still reaches the parent.
            rlimit none{0, 0};
            ::setrlimit(RLIMIT_FSIZE, &none);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(go[0]);
    ::close(out[1]);
    // The child is still waiting for its byte, so whatever the hook creates is in place before the
    // program begins.
    if (how.beforeStart) how.beforeStart(pid);
    if (::write(go[1], "g", 1) != 1) ADD_FAILURE() << "could not start the run";
    ::close(go[1]);
    char buffer[4096];
    // Reading comes before waitpid: a child that filled the pipe would block, and the wait would
    // never end. The loop sees the end only because the parent closed its own write end.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) ran.output.append(buffer, size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A death by signal is reported as shells do it: SIGKILL, 9, gives 137.
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::istringstream lines(ran.output);
    for (std::string line; std::getline(lines, line);) {
        // Parsing without exceptions turns a broken line into a discarded value instead of a
        // throw. If several lines start with a brace, the last one wins.
        if (!line.empty() && line[0] == '{') ran.summary = nlohmann::json::parse(line, nullptr, false);
    }
    return ran;
}

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/prowl-runner-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    static void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }
    static std::vector<std::string> shortRun(const fs::path& data) {
        return {"--data-dir", data.string(), "--start", "Safari", "--no-bot", "--max-seconds", "0.5", "--quiet"};
    }

    fs::path root;
};

TEST_F(RunnerTest, UnrepresentableNumbersInTheStoresFallBackToThePreviousGeneration) {
    const fs::path data = root / "data";
    fs::create_directory(data);
    // Correct JSON grammar, but 1e999 is far beyond the largest double, about 1.8e308; the same
    // goes for 7e400 in the funds. The values expected below, 5 and 1234, exist only in the .prev
    // files.
    write(data / "prefs.json", R"({"version":1,"ints":{"Level":1e999,"StartLevel":2}})");
    write(data / "prefs.json.prev", R"({"version":1,"generation":8,"ints":{"Level":5,"StartLevel":2}})");
    write(data / "funds.json", R"({"version":1,"balances":{"coins":7e400}})");
    write(data / "funds.json.prev", R"({"version":1,"generation":3,"balances":{"coins":1234}})");

    Ran ran = runProwl(shortRun(data));

    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_EQ(ran.summary.value("level", -1), 5) << ran.output;
    EXPECT_EQ(ran.summary.value("coins", -1), 1234) << ran.output;
    EXPECT_TRUE(ran.says("prefs.json is damaged; using the previous generation")) << ran.output;
    EXPECT_TRUE(ran.says("funds.json is damaged; using the previous generation")) << ran.output;
    EXPECT_TRUE(fs::exists(data / "prefs.json.corrupt"));
}

TEST_F(RunnerTest, FailedSavesAreInTheSummaryAndTheExitStatus) {
    const fs::path data = root / "data";
    fs::create_directory(data);
    std::vector<std::string> args = shortRun(data);
    args.insert(args.end(), {"--pref", "Level=3"});

    Ran ran = runProwl(args, {.noRoomForFiles = true});

    EXPECT_EQ(ran.status, 4) << ran.output;
    // The fallbacks make a missing key fail: 0 here, where more is wanted, and -1 below, where 0
    // is wanted.
    EXPECT_GT(ran.summary.value("saveErrors", 0), 0) << ran.output;
    EXPECT_TRUE(ran.says("saves failed in " + data.string())) << ran.output;
    EXPECT_TRUE(ran.says("cannot save " + (data / "prefs.json").string())) << ran.output;
    EXPECT_FALSE(fs::exists(data / "prefs.json"));

    // The same arguments and folder without the limit must succeed, which ties the failure to the
    // limit and shows that the failed run left nothing in the way.
    Ran fine = runProwl(args);
    EXPECT_EQ(fine.status, 0) << fine.output;
    EXPECT_EQ(fine.summary.value("saveErrors", -1), 0) << fine.output;
}

TEST_F(RunnerTest, ASecondCopyOnTheSameDataFolderIsRefused) {
    const fs::path data = root / "data";
    fs::create_directory(data);
    std::string error;
    // Must stay alive until the run is over, as the child has to find the folder locked.
    std::unique_ptr<eng::DataLock> first = eng::DataLock::acquire(data, error);
    ASSERT_TRUE(first && first->held()) << error;

    Ran ran = runProwl(shortRun(data));

    EXPECT_EQ(ran.status, 5) << ran.output;
    EXPECT_TRUE(ran.says("is in use by another copy of the game")) << ran.output;
    EXPECT_TRUE(ran.summary.is_null()) << "it did not run";
    EXPECT_FALSE(fs::exists(data / "prefs.json"));
}

// The run's own folder has a name nobody can guess, and whatever waits at the name an
// attacker could guess (the process id) is neither used, written through nor removed.
TEST_F(RunnerTest, TheTemporaryDataFolderIsFreshAndRemovedWithoutFollowingLinks) {
    const fs::path tmp = root / "tmp";
    const fs::path victim = root / "victim.json";
    fs::create_directory(tmp);
    write(victim, "the attacker's target");
    // Filled in by the hook, since the name depends on a process id that exists only after the
    // fork.
    fs::path planted;
    Ran ran = runProwl({"--start", "Safari", "--no-bot", "--max-seconds", "0.5", "--quiet", "--pref", "StartLevel=2",
                        "--pref", "Level=2"},
                       {.tmpdir = tmp.string(), .beforeStart = [&](pid_t pid) {
                            planted = tmp / ("prowl-run-" + std::to_string(pid));
                            fs::create_directory(planted);
                            // Links wait at both the temporary and the final name of the prefs
                            // file, so writing through either would change the victim.
                            fs::create_symlink(victim, planted / "prefs.json.tmp");
                            fs::create_symlink(victim, planted / "prefs.json");
                        }});

    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_EQ(ran.summary.value("level", -1), 2) << ran.output;
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the attacker's target");
    EXPECT_TRUE(fs::is_symlink(planted / "prefs.json"));
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(tmp)) left.push_back(entry.path());
    // The victim lies outside `tmp`, so the planted folder is the only entry that may remain.
    EXPECT_EQ(left, std::vector<fs::path>{planted}) << "the run's own folder is gone, nothing else";
}

}  // namespace
}  // namespace prowl::headless
