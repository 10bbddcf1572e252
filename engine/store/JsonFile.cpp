#include "engine/store/JsonFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "engine/log/Log.h"

namespace eng {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

fs::path withSuffix(const fs::path& file, const std::string& suffix) {
    fs::path out = file;
    out += suffix;
    return out;
}

bool occupied(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

std::string serialize(const json& content, const fs::path& file) {
    try {
        return content.dump(2);
    } catch (const json::type_error&) {
        // Bad UTF-8 in some string: keep the rest of the data rather than lose the whole file.
        Log::warning("json file: " + file.string() + ": invalid UTF-8 replaced while saving");
        return content.dump(2, ' ', false, json::error_handler_t::replace);
    }
}

bool writeAll(int fd, const std::string& text) {
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::optional<json> JsonFile::read(const fs::path& file, std::string& warning) {
    warning.clear();
    std::error_code ec;
    fs::file_status status = fs::status(file, ec);
    if (status.type() == fs::file_type::not_found) {
        return std::nullopt;
    }
    std::string reason;
    if (ec) {
        reason = "cannot be examined: " + ec.message();
    } else if (fs::is_directory(status)) {
        reason = "is a folder, not a file";
    } else {
        std::ifstream in(file, std::ios::binary);
        if (!in.is_open()) {
            reason = std::string("cannot be opened: ") + std::strerror(errno);
        } else {
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (in.bad()) {
                reason = "read error";
            } else {
                try {
                    return json::parse(text);
                } catch (const json::parse_error& e) {
                    reason = "not valid JSON (error at byte " + std::to_string(e.byte) + ")";
                }
            }
        }
    }
    warning = moveAside(file, reason);
    return std::nullopt;
}

std::string JsonFile::moveAside(const fs::path& file, const std::string& reason) {
    fs::path target = withSuffix(file, ".corrupt");
    for (int n = 1; occupied(target) && n < 100000; ++n) {
        target = withSuffix(file, ".corrupt." + std::to_string(n));
    }
    std::error_code ec;
    fs::rename(file, target, ec);
    std::string warning = "json file: " + file.string() + ": " + reason;
    if (ec) {
        warning += "; could not move it aside: " + ec.message();
    } else {
        warning += "; moved aside to " + target.string();
    }
    Log::warning(warning);
    return warning;
}

bool JsonFile::writeAtomic(const fs::path& file, const json& content) {
    const std::string text = serialize(content, file) + "\n";
    const fs::path tmp = withSuffix(file, ".tmp");
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");

    auto fail = [&](const std::string& what, int err) {
        Log::error("json file: cannot save " + file.string() + ": " + what + ": " + std::strerror(err));
        return false;
    };

    std::error_code ec;
    fs::create_directories(folder, ec);

    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return fail("creating " + tmp.string(), errno);
    }
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return fail("writing " + tmp.string(), err);
    }
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        err = errno;
        ::unlink(tmp.c_str());
        return fail("renaming " + tmp.string(), err);
    }

    // The new file is in place; syncing the folder only makes the rename durable,
    // so a failure here is reported but the save still counts.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        if (::fsync(dirFd) != 0 && errno != EINVAL) {
            Log::warning("json file: cannot sync folder " + folder.string() + ": " + std::strerror(errno));
        }
        ::close(dirFd);
    }
    return true;
}

}  // namespace eng
