// The store files as the game opens them: the input is put in a data folder as both
// prefs.json and funds.json, the stores are opened there, read, changed and saved.

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/store/Stores.h"
#include "level/Keys.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

std::filesystem::path folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    prowl::fuzz::quietLog();
    // In memory where the system offers it: a run writes and replaces files every time. One
    // folder per process, named by its id; a process that crashed leaves its folder behind,
    // so folders of processes that are gone are removed here.
    namespace fs = std::filesystem;
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const std::string prefix = "prowl-fuzz-store-";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(base, ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
    }
    folder = base / (prefix + std::to_string(::getpid()));
    fs::create_directories(folder, ec);
    if (ec) std::abort();
    std::atexit([] {
        std::error_code e;
        fs::remove_all(folder, e);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove_all(entry, ec);
    for (const char* name : {"prefs.json", "funds.json"})
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    eng::openStores(folder, 0);
    int level = eng::prefs().getInt(prowl::keys::Level, 1);
    (void)eng::prefs().getString(prowl::keys::VersionNum, "");
    (void)eng::prefs().getFloat("volume", 1.f);
    eng::prefs().setInt(prowl::keys::Level, level == INT32_MAX ? level : level + 1);
    eng::funds().add(prowl::keys::Coins, 150);
    eng::flushStores();
    eng::closeStores();
    // What the game saved opens again with the change in it.
    eng::openStores(folder, 0);
    prowl::fuzz::require(eng::prefs().getInt(prowl::keys::Level, 1) == (level == INT32_MAX ? level : level + 1),
                         "a saved preference reads back");
    eng::closeStores();
    return 0;
}
