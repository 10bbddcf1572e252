// The headless runner: plays Prowl at a fixed frame time without a window (see --help).

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/headless/Session.h"
#include "engine/log/Log.h"
#include "engine/store/DataDir.h"
#include "engine/store/Stores.h"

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
    fs::path data =
        tempData ? fs::temp_directory_path() / ("prowl-run-" + std::to_string(::getpid())) : fs::path(opt.dataDir);
    std::error_code ec;
    fs::create_directories(data, ec);
    if (ec) {
        std::fprintf(stderr, "prowl: cannot use data folder %s: %s\n", data.c_str(), ec.message().c_str());
        return 2;
    }
    eng::DataDir::set(data);
    eng::openStores(data, 0);
    seedStores(opt);
    // The game's own chatter stays in the log; the console shows problems.
    eng::Log::setEcho(eng::LogLevel::Warning);

    int rc = 0;
    {
        auto wallStart = std::chrono::steady_clock::now();
        Session session(opt);
        if (!session.start(err)) {
            std::fprintf(stderr, "prowl: %s\n", err.c_str());
            rc = 3;
        } else {
            session.run();
            eng::flushStores();
            double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
            std::printf("%s\n", session.summary(wall).dump().c_str());
            if (!session.dataError().empty()) {
                std::fprintf(stderr, "prowl: %s\n", session.dataError().c_str());
                rc = 3;
            }
        }
    }
    eng::flushStores();
    if (tempData) fs::remove_all(data, ec);
    return rc;
}
