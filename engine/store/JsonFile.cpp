/*
 * Reads JSON under limits of size and depth, and replaces files by way of a temporary and a
 * rename. writeAtomic() turns the content into text and passes it to writeBytesAtomic(), which the
 * journal also calls directly to keep the new file's descriptor. read() reports damage without
 * acting on it; moveAside() is the separate step that renames a bad file, and removeTemporaries()
 * clears what interrupted writes left. Failures of the system calls come back as error text and
 * not as exceptions.
 */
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

// Appends to the name itself, where the / operator would start a new path component: "prefs.json"
// and ".corrupt" give "prefs.json.corrupt".
fs::path withSuffix(const fs::path& file, const std::string& suffix) {
    fs::path out = file;
    out += suffix;
    return out;
}

// A bare file name has an empty parent path, which cannot be opened as a folder, so "." stands in
// for it.
fs::path folderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

// Must stay a prefix of the names writeBytesAtomic() makes (".tmp-" and a random part), or
// removeTemporaries() would no longer find them.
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
    // 16 hexadecimal digits, zero-padded, and the terminating NUL.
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

}  // namespace

std::optional<json> JsonFile::parse(std::string_view text, std::string& problem) {
    // The parser takes a NUL byte for the end of the text and would accept what comes before.
    if (text.find('\0') != std::string_view::npos) {
        problem = "not valid JSON (a NUL byte at byte " + std::to_string(text.find('\0')) + ")";
        return std::nullopt;
    }
    bool tooDeep = false;
    // The outermost object or array starts at depth 0, so the 32nd level starts at depth 31 and is
    // kept, and a 33rd starts at depth 32 and is refused.
    json::parser_callback_t limitDepth = [&tooDeep](int depth, json::parse_event_t event, json&) {
        // `depth` counts the objects and arrays around the one that starts.
        const bool starts = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
        if (starts && depth >= kMaxDepth) tooDeep = true;
        return !tooDeep;  // nothing is kept once the file is refused
    };
    try {
        json content = json::parse(text.begin(), text.end(), limitDepth);
        // Returning false from the callback discards values but does not stop the parser, so the
        // flag has to be looked at once parsing ends. A syntax error further on is reported in
        // place of the depth.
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
    FileBytes bytes = readFileBytes(ops, file, kMaxBytes);
    if (bytes.status == FileBytes::Status::Absent) return out;
    out.status = Status::Damaged;
    // Empty when the bytes were read without trouble; parse() then fills it if the content is bad.
    out.problem = std::move(bytes.problem);
    if (bytes.status != FileBytes::Status::Ok) return out;
    std::optional<json> content = parse(bytes.bytes, out.problem);
    if (!content) return out;
    out.status = Status::Ok;
    out.content = std::move(*content);
    return out;
}

bool JsonFile::writeAtomic(FileOps& ops, const fs::path& file, const json& content, const fs::path* previous,
                           std::string& error, Durability durability) {
    const std::string text = serialize(content, file) + "\n";
    // The limit is the one read() applies, and the trailing newline counts towards it. Without
    // this test a save could succeed and the next start would refuse the file.
    if (text.size() > kMaxBytes) {
        error = "the content (" + std::to_string(text.size()) + " bytes) is larger than the limit of " +
                std::to_string(kMaxBytes) + " bytes";
        return false;
    }
    return writeBytesAtomic(ops, file, text, previous, error, nullptr, durability);
}

bool JsonFile::writeBytesAtomic(FileOps& ops, const fs::path& file, std::string_view bytes, const fs::path* previous,
                                std::string& error, int* keepOpen, Durability durability) {
    const bool durable = durability == Durability::Durable;
    fs::path tmp;
    // Starting at -EEXIST lets the loop run its first attempt. Only a name that is already taken
    // is tried again, up to 16 times; another error ends the loop at once.
    int fd = -EEXIST;
    for (int attempt = 0; attempt < 16 && fd == -EEXIST; ++attempt) {
        tmp = withSuffix(file, ".tmp-" + randomSuffix());
        fd = ops.createExclusive(tmp);
    }
    if (fd < 0) {
        error = describeError("creating " + tmp.string(), fd);
        return false;
    }
    // Closes the descriptor only for a keepOpen caller. In the other case it must already be
    // closed, because a second close could hit a descriptor that has since been given to someone
    // else.
    auto abandon = [&](const std::string& what, int rc) {
        if (keepOpen) ops.close(fd);
        ops.unlink(tmp);
        error = describeError(what, rc);
        return false;
    };
    const char* step = "writing ";
    int rc = writeAll(ops, fd, bytes);
    if (rc == 0 && durable) {
        step = "syncing ";
        rc = ops.sync(fd);
    }
    if (rc < 0) {
        if (!keepOpen) ops.close(fd);
        return abandon(step + tmp.string(), rc);
    }
    // close() can be where a delayed write error shows up, so its result is checked before the
    // rename. With keepOpen the descriptor stays open across the rename, which follows the file
    // and not the name.
    if (!keepOpen && (rc = ops.close(fd)) < 0) return abandon("closing " + tmp.string(), rc);

    // On the first save there is no current file to keep, so ENOENT is no failure.
    if (previous && (rc = ops.rename(file, *previous)) < 0 && rc != -ENOENT) {
        return abandon("keeping the previous generation as " + previous->string(), rc);
    }
    if ((rc = ops.rename(tmp, file)) < 0) return abandon("renaming " + tmp.string(), rc);
    // From here on the new file is in place: a failure below only makes it less durable.
    if (keepOpen) *keepOpen = fd;
    return !durable || syncFolderOf(ops, file, error);
}

bool JsonFile::syncFolderOf(FileOps& ops, const fs::path& file, std::string& error) {
    const fs::path folder = folderOf(file);
    int dir = ops.openFolder(folder);
    if (dir < 0) {
        error = describeError("opening folder " + folder.string() + " to sync it", dir);
        return false;
    }
    int rc = ops.sync(dir);
    ops.close(dir);
    // Some file systems cannot sync a folder (EINVAL); there the rename is as durable as it gets.
    if (rc < 0 && rc != -EINVAL) {
        error = describeError("syncing folder " + folder.string(), rc);
        return false;
    }
    return true;
}

std::string JsonFile::moveAside(FileOps& ops, const fs::path& file, const std::string& reason,
                                const std::string& suffix) {
    // Earlier copies keep their names: if "funds.json.corrupt" exists, the next one becomes
    // "funds.json.corrupt.1". The bound on n keeps the search finite.
    fs::path target = withSuffix(file, suffix);
    for (int n = 1; ops.exists(target) && n < 100000; ++n) {
        target = withSuffix(file, suffix + "." + std::to_string(n));
    }
    std::string warning = "json file: " + file.string() + ": " + reason;
    int rc = ops.rename(file, target);
    if (rc < 0) {
        // A failed rename is only added to the warning; the file then stays where it was.
        warning += "; " + describeError("could not move it aside", rc);
    } else {
        warning += "; moved aside to " + target.string();
    }
    Log::warning(warning);
    return warning;
}

// Works by name alone, so it would also delete the temporary of a save in progress: call it only
// while nothing is saving `file`. Failures are ignored, and leftovers do not block later saves,
// which pick random names.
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
