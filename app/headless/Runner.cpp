#include "app/headless/Runner.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>

#include "app/headless/Session.h"
#include "engine/log/Log.h"
#include "engine/store/DataDir.h"
#include "engine/store/DataLock.h"
#include "engine/store/Stores.h"

namespace prowl::headless {

namespace {

// Exit statuses beside 2 (bad option, input or watch) and 3 (content that does not load).
constexpr int kExitSaveFailed = 4;  // a write of the stores failed during the run
constexpr int kExitDataFolder = 5;  // no data folder to run in, or another copy holds it

}  // namespace

int runProwl(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<char*> argv;
    static char program[] = "prowl";
    argv.push_back(program);
    std::vector<std::string> words = args;
    for (std::string& w : words) argv.push_back(w.data());
    Options opt;
    std::string error;
    bool help = false;
    if (!parseOptions(static_cast<int>(argv.size()), argv.data(), opt, error, help)) {
        err << "prowl: " << error << '\n';
        return 2;
    }
    if (help) {
        out << helpText();
        return 0;
    }
    namespace fs = std::filesystem;
    bool tempData = opt.dataDir.empty();
    fs::path data = opt.dataDir;
    if (tempData) {
        data = eng::DataDir::makeTemporary("prowl-run-", error);
        if (data.empty()) {
            err << "prowl: " << error << '\n';
            return kExitDataFolder;
        }
    } else {
        std::error_code ec;
        fs::create_directories(data, ec);
        if (ec) {
            err << "prowl: cannot use data folder " << data.string() << ": " << ec.message() << '\n';
            return 2;
        }
    }
    auto removeTemporary = [&] {
        if (tempData && !eng::DataDir::removeTree(data, error)) err << "prowl: " << error << '\n';
    };
    std::unique_ptr<eng::DataLock> lock = eng::DataLock::acquire(data, error);
    if (!lock) {
        err << "prowl: " << error << '\n';
        removeTemporary();
        return kExitDataFolder;
    }
    eng::DataDir::set(data);
    // The runner's own folder goes when the run ends: its saves and its journal skip the syncs.
    const eng::Durability durability = tempData ? eng::Durability::Temporary : eng::Durability::Durable;
    eng::openStores(data, 0, durability);
    seedStores(opt);
    // The game's own chatter stays in the log; the console shows problems.
    eng::Log::setEcho(eng::LogLevel::Warning);

    int rc = 0;
    {
        auto wallStart = std::chrono::steady_clock::now();
        auto made = std::make_unique<Session>(opt);
        made->keepJournal(data / kJournalFileName, eng::systemFileOps(), durability);
        bool started = made->start(error);
        const std::string refused = made->resumeRefused();
        if (!started && !refused.empty()) {
            // The journal is set aside and the saved progress is as it was: the game starts as usual.
            err << "prowl: " << refused << "; starting as usual\n";
            made.reset();
            made = std::make_unique<Session>(opt);
            made->keepJournal(data / kJournalFileName, eng::systemFileOps(), durability);
            started = made->start(error);
        }
        Session& session = *made;
        if (!started) {
            err << "prowl: " << error << '\n';
            rc = session.inputRefused() ? 2 : 3;
        } else {
            session.run();
            const bool saved = eng::saveStores();
            double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
            nlohmann::json summary = session.summary(wall);
            if (!refused.empty()) summary["resumeRefused"] = refused;
            out << summary.dump() << '\n';
            if (!session.dataError().empty()) {
                err << "prowl: " << session.dataError() << '\n';
                rc = 3;
            } else if (!session.scriptError().empty()) {
                err << "prowl: " << session.scriptError() << '\n';
                rc = 2;
            } else if (eng::storeSaveErrors() > 0) {
                err << "prowl: " << eng::storeSaveErrors() << " saves failed in " << data.string() << "; "
                    << (saved ? "the last one succeeded" : "the run's last state is not on disk") << '\n';
                rc = kExitSaveFailed;
            }
        }
    }
    eng::closeStores();
    eng::Log::setEcho(eng::LogLevel::Warning);
    lock.reset();
    removeTemporary();
    return rc;
}

}  // namespace prowl::headless
