#include "engine/store/JsonFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>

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

fs::path folderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

std::string temporaryPrefix(const fs::path& file) { return file.filename().string() + ".tmp"; }

// Unpredictable names keep a planted file from blocking saves; the game's own random
// generator is left alone so that runs stay deterministic.
std::string randomSuffix() {
    static std::mt19937_64 generator = [] {
        std::seed_seq seed{static_cast<std::uint64_t>(::getpid()),
                           static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()),
                           static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count())};
        std::mt19937_64 g(seed);
        try {
            std::random_device device;
            g.seed(g() ^ (static_cast<std::uint64_t>(device()) << 32 | device()));
        } catch (const std::exception&) {
            // No entropy source: the clocks and the process id have to do.
        }
        return g;
    }();
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
    return text;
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

int writeAll(FileOps& ops, int fd, const std::string& text) {
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ops.write(fd, data, left);
        if (n == -EINTR) continue;
        if (n < 0) return static_cast<int>(n);
        if (n == 0) return -EIO;
        data += n;
        left -= static_cast<size_t>(n);
    }
    return 0;
}

// Reads the whole file, or says why not. `fd` is closed.
std::optional<std::string> readAll(FileOps& ops, int fd, std::string& problem) {
    const std::string tooLarge = "is larger than the limit of " + std::to_string(JsonFile::kMaxBytes) + " bytes";
    std::string text;
    FileOps::Info info;
    int rc = ops.stat(fd, info);
    if (rc < 0) {
        problem = describeError("cannot be examined", rc);
    } else if (!info.regular) {
        problem = "is not a regular file";
    } else if (info.size > JsonFile::kMaxBytes) {
        problem = tooLarge;
    } else {
        // Room for one byte more than the stat said, so that a file that grew since is seen
        // to; reading stops one byte past the limit.
        const size_t most = static_cast<size_t>(JsonFile::kMaxBytes) + 1;
        text.resize(static_cast<size_t>(info.size) + 1);
        size_t used = 0;
        while (used < most) {
            if (used == text.size()) text.resize(std::min(most, text.size() * 2));
            ssize_t n = ops.read(fd, text.data() + used, text.size() - used);
            if (n == -EINTR) continue;
            if (n < 0) {
                problem = describeError("read error", static_cast<int>(n));
                break;
            }
            if (n == 0) break;
            used += static_cast<size_t>(n);
        }
        text.resize(used);
        if (problem.empty() && used > JsonFile::kMaxBytes) problem = tooLarge;
    }
    ops.close(fd);
    if (!problem.empty()) return std::nullopt;
    return text;
}

}  // namespace

std::optional<json> JsonFile::parse(std::string_view text, std::string& problem) {
    // The parser takes a NUL byte for the end of the text and would accept what comes before.
    if (text.find('\0') != std::string_view::npos) {
        problem = "not valid JSON (a NUL byte at byte " + std::to_string(text.find('\0')) + ")";
        return std::nullopt;
    }
    bool tooDeep = false;
    json::parser_callback_t limitDepth = [&tooDeep](int depth, json::parse_event_t event, json&) {
        // `depth` counts the objects and arrays around the one that starts.
        const bool starts = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
        if (starts && depth >= kMaxDepth) tooDeep = true;
        return !tooDeep;  // nothing is kept once the file is refused
    };
    try {
        json content = json::parse(text.begin(), text.end(), limitDepth);
        if (tooDeep) {
            problem = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
            return std::nullopt;
        }
        return content;
    } catch (const json::parse_error& e) {
        problem = "not valid JSON (error at byte " + std::to_string(e.byte) + ")";
    } catch (const json::exception& e) {
        // A number beyond the range of a double, for one.
        problem = std::string("not usable JSON: ") + e.what();
    }
    return std::nullopt;
}

JsonFile::Read JsonFile::read(FileOps& ops, const fs::path& file) {
    Read out;
    int fd = ops.openRead(file);
    // No file, or no folder for it to be in.
    if (fd == -ENOENT || fd == -ENOTDIR) return out;
    out.status = Status::Damaged;
    if (fd == -ELOOP) {
        out.problem = "is a link, not a file";
        return out;
    }
    if (fd < 0) {
        out.problem = describeError("cannot be opened", fd);
        return out;
    }
    std::optional<std::string> text = readAll(ops, fd, out.problem);
    if (!text) return out;
    std::optional<json> content = parse(*text, out.problem);
    if (!content) return out;
    out.status = Status::Ok;
    out.content = std::move(*content);
    return out;
}

bool JsonFile::writeAtomic(FileOps& ops, const fs::path& file, const json& content, const fs::path* previous,
                           std::string& error, Durability durability) {
    const bool durable = durability == Durability::Durable;
    const std::string text = serialize(content, file) + "\n";
    if (text.size() > kMaxBytes) {
        error = "the content (" + std::to_string(text.size()) + " bytes) is larger than the limit of " +
                std::to_string(kMaxBytes) + " bytes";
        return false;
    }

    fs::path tmp;
    int fd = -EEXIST;
    for (int attempt = 0; attempt < 16 && fd == -EEXIST; ++attempt) {
        tmp = withSuffix(file, ".tmp-" + randomSuffix());
        fd = ops.createExclusive(tmp);
    }
    if (fd < 0) {
        error = describeError("creating " + tmp.string(), fd);
        return false;
    }
    auto abandon = [&](const std::string& what, int rc) {
        ops.unlink(tmp);
        error = describeError(what, rc);
        return false;
    };
    const char* step = "writing ";
    int rc = writeAll(ops, fd, text);
    if (rc == 0 && durable) {
        step = "syncing ";
        rc = ops.sync(fd);
    }
    if (rc < 0) {
        ops.close(fd);
        return abandon(step + tmp.string(), rc);
    }
    if ((rc = ops.close(fd)) < 0) return abandon("closing " + tmp.string(), rc);

    if (previous && (rc = ops.rename(file, *previous)) < 0 && rc != -ENOENT) {
        return abandon("keeping the previous generation as " + previous->string(), rc);
    }
    if ((rc = ops.rename(tmp, file)) < 0) return abandon("renaming " + tmp.string(), rc);
    if (!durable) return true;

    const fs::path folder = folderOf(file);
    int dir = ops.openFolder(folder);
    if (dir < 0) {
        error = describeError("opening folder " + folder.string() + " to sync it", dir);
        return false;
    }
    rc = ops.sync(dir);
    ops.close(dir);
    // Some file systems cannot sync a folder (EINVAL); there the rename is as durable as it gets.
    if (rc < 0 && rc != -EINVAL) {
        error = describeError("syncing folder " + folder.string(), rc);
        return false;
    }
    return true;
}

std::string JsonFile::moveAside(FileOps& ops, const fs::path& file, const std::string& reason) {
    fs::path target = withSuffix(file, ".corrupt");
    for (int n = 1; ops.exists(target) && n < 100000; ++n) {
        target = withSuffix(file, ".corrupt." + std::to_string(n));
    }
    std::string warning = "json file: " + file.string() + ": " + reason;
    int rc = ops.rename(file, target);
    if (rc < 0) {
        warning += "; " + describeError("could not move it aside", rc);
    } else {
        warning += "; moved aside to " + target.string();
    }
    Log::warning(warning);
    return warning;
}

void JsonFile::removeTemporaries(FileOps& ops, const fs::path& file) {
    const fs::path folder = folderOf(file);
    const std::string prefix = temporaryPrefix(file);
    std::vector<std::string> names;
    if (ops.list(folder, names) < 0) return;
    for (const std::string& name : names) {
        if (name.compare(0, prefix.size(), prefix) == 0) ops.unlink(folder / name);
    }
}

}  // namespace eng
