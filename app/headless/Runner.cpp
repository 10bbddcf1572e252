#include "app/headless/Runner.h"

#include <chrono>
#include <filesystem>
#include <ostream>

#include <unistd.h>

#include "app/headless/Session.h"
#include "engine/log/Log.h"
#include "engine/store/DataDir.h"
#include "engine/store/Stores.h"

namespace prowl::headless {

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
    fs::path data =
        tempData ? fs::temp_directory_path() / ("prowl-run-" + std::to_string(::getpid())) : fs::path(opt.dataDir);
    std::error_code ec;
    fs::create_directories(data, ec);
    if (ec) {
        err << "prowl: cannot use data folder " << data.string() << ": " << ec.message() << '\n';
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
        if (!session.start(error)) {
            err << "prowl: " << error << '\n';
            rc = session.inputRefused() ? 2 : 3;
        } else {
            session.run();
            eng::flushStores();
            double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
            out << session.summary(wall).dump() << '\n';
            if (!session.dataError().empty()) {
                err << "prowl: " << session.dataError() << '\n';
                rc = 3;
            } else if (!session.scriptError().empty()) {
                err << "prowl: " << session.scriptError() << '\n';
                rc = 2;
            }
        }
    }
    eng::flushStores();
    eng::Log::setEcho(eng::LogLevel::Warning);
    if (tempData) fs::remove_all(data, ec);
    return rc;
}

}  // namespace prowl::headless
