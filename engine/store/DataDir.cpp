#include "engine/store/DataDir.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "engine/log/Log.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

fs::path& overridePath() {
    static fs::path path;
    return path;
}

const char* envOrNull(const char* name) {
    const char* value = std::getenv(name);
    return (value && *value) ? value : nullptr;
}

fs::path resolve() {
    if (!overridePath().empty()) {
        return overridePath();
    }
    if (const char* dir = envOrNull("PROWL_DATA_DIR")) {
        return dir;
    }
    // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    if (const char* xdg = envOrNull("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute()) {
        return fs::path(xdg) / "prowl";
    }
    if (const char* home = envOrNull("HOME")) {
        return fs::path(home) / ".local" / "share" / "prowl";
    }
    std::error_code ec;
    fs::path fallback = fs::temp_directory_path(ec);
    if (ec) {
        fallback = ".";
    }
    fallback /= "prowl";
    Log::warning("data dir: HOME is not set, using " + fallback.string());
    return fallback;
}

}  // namespace

void DataDir::set(fs::path dir) { overridePath() = std::move(dir); }

fs::path DataDir::get() {
    fs::path dir = resolve();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        Log::error("data dir: cannot create " + dir.string() + ": " + ec.message());
    }
    return dir;
}

}  // namespace eng
