#include "engine/store/DataDir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Deeper than any folder the game makes; a tree beyond it is left for a person to look at.
constexpr int kMaxTreeDepth = 64;

std::string failure(const std::string& what, const fs::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

// Removes everything in the folder open at `fd`, which it closes. Names are looked up
// relative to the open folder and never through a link, so nothing outside it is touched
// even when entries are swapped for links meanwhile.
bool emptyFolder(int fd, const fs::path& shown, int depth, std::string& error) {
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        error = failure("cannot read folder", shown);
        ::close(fd);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    const int at = ::dirfd(dir);
    bool ok = true;
    auto fail = [&](const std::string& message) {
        if (ok) error = message;
        ok = false;
    };
    for (const std::string& name : names) {
        struct ::stat st {};
        if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) fail(failure("cannot examine", shown / name));
            continue;
        }
        int flags = 0;
        if (S_ISDIR(st.st_mode)) {
            if (depth >= kMaxTreeDepth) {
                fail("folders nested too deep under " + shown.string());
                continue;
            }
            int sub = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                fail(failure("cannot open folder", shown / name));
                continue;
            }
            std::string inner;
            if (!emptyFolder(sub, shown / name, depth + 1, inner)) fail(inner);
            flags = AT_REMOVEDIR;
        }
        if (::unlinkat(at, name.c_str(), flags) != 0 && errno != ENOENT) fail(failure("cannot remove", shown / name));
    }
    ::closedir(dir);
    return ok;
}

// Where a throwaway folder goes: $TMPDIR when it is set; otherwise memory (/dev/shm) where
// the system offers it, since nothing in it outlives the run and a disk's file system may
// flush on every replacing rename; the system's temporary folder last.
fs::path temporaryBase() {
    if (const char* dir = std::getenv("TMPDIR"); dir && *dir) return dir;
    if (::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : base;
}

}  // namespace

fs::path DataDir::makeTemporary(const std::string& prefix, std::string& error) {
    const fs::path base = temporaryBase();
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        error = failure("cannot make a temporary folder in", base);
        return {};
    }
    return pattern;
}

bool DataDir::removeTree(const fs::path& folder, std::string& error) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        error = failure(errno == ELOOP ? "refusing to remove through the link" : "cannot open folder", folder);
        return false;
    }
    bool ok = emptyFolder(fd, folder, 0, error);
    if (::rmdir(folder.c_str()) != 0 && ok) {
        error = failure("cannot remove", folder);
        ok = false;
    }
    return ok;
}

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
