// The store files as the game opens them: the input is put in a data folder as both
// prefs.json and funds.json, the stores are opened there, read, changed and saved.

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/store/Stores.h"
#include "level/Keys.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

std::filesystem::path folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    prowl::fuzz::quietLog();
    // In memory where the system offers it: a run writes and replaces files every time.
    std::filesystem::path base = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                     : std::filesystem::temp_directory_path();
    std::string pattern = (base / "prowl-fuzz-store-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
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
