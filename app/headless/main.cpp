// The headless runner: plays Prowl at a fixed frame time without a window (see --help).

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/headless/Session.h"
#include "engine/log/Log.h"
#include "engine/store/DataDir.h"
#include "engine/store/DataLock.h"
#include "engine/store/Stores.h"

namespace {

// Exit statuses beside 2 (bad option) and 3 (content that does not load).
constexpr int kExitSaveFailed = 4;  // a write of the stores failed during the run
constexpr int kExitDataFolder = 5;  // no data folder to run in, or another copy holds it

}  // namespace

int main(int argc, char** argv) {
    using namespace prowl::headless;
    Options opt;
    std::string err;
    bool help = false;
    if (!parseOptions(argc, argv, opt, err, help)) {
        std::fprintf(stderr, "prowl: %s\n", err.c_str());
        return 2;
    }
    if (help) {
        std::fputs(helpText().c_str(), stdout);
        return 0;
    }
    namespace fs = std::filesystem;
    bool tempData = opt.dataDir.empty();
    fs::path data = opt.dataDir;
    if (tempData) {
        data = eng::DataDir::makeTemporary("prowl-run-", err);
        if (data.empty()) {
            std::fprintf(stderr, "prowl: %s\n", err.c_str());
            return kExitDataFolder;
        }
    } else {
        std::error_code ec;
        fs::create_directories(data, ec);
        if (ec) {
            std::fprintf(stderr, "prowl: cannot use data folder %s: %s\n", data.c_str(), ec.message().c_str());
            return 2;
        }
    }
    auto removeTemporary = [&] {
        if (tempData && !eng::DataDir::removeTree(data, err)) std::fprintf(stderr, "prowl: %s\n", err.c_str());
    };
    std::unique_ptr<eng::DataLock> lock = eng::DataLock::acquire(data, err);
    if (!lock) {
        std::fprintf(stderr, "prowl: %s\n", err.c_str());
        removeTemporary();
        return kExitDataFolder;
    }
    eng::DataDir::set(data);
    eng::openStores(data, 0);
    seedStores(opt);
    // The game's own chatter stays in the log; the console shows problems.
    eng::Log::setEcho(eng::LogLevel::Warning);

    int rc = 0;
    {
        auto wallStart = std::chrono::steady_clock::now();
        auto session = std::make_unique<Session>(opt);
        session->keepJournal(data / kJournalFileName);
        bool started = session->start(err);
        const std::string refused = session->resumeRefused();
        if (!started && !refused.empty()) {
            // The journal is set aside and the saved progress is as it was: the game starts as usual.
            std::fprintf(stderr, "prowl: %s; starting as usual\n", refused.c_str());
            session.reset();
            session = std::make_unique<Session>(opt);
            session->keepJournal(data / kJournalFileName);
            started = session->start(err);
        }
        if (!started) {
            std::fprintf(stderr, "prowl: %s\n", err.c_str());
            rc = 3;
        } else {
            Session& s = *session;
            s.run();
            const bool saved = eng::saveStores();
            double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
            nlohmann::json summary = s.summary(wall);
            if (!refused.empty()) summary["resumeRefused"] = refused;
            std::printf("%s\n", summary.dump().c_str());
            if (!s.dataError().empty()) {
                std::fprintf(stderr, "prowl: %s\n", s.dataError().c_str());
                rc = 3;
            } else if (eng::storeSaveErrors() > 0) {
                std::fprintf(stderr, "prowl: %d saves failed in %s; %s\n", eng::storeSaveErrors(), data.c_str(),
                             saved ? "the last one succeeded" : "the run's last state is not on disk");
                rc = kExitSaveFailed;
            }
        }
    }
    eng::closeStores();
    lock.reset();
    removeTemporary();
    return rc;
}
