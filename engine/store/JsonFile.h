#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/store/FileOps.h"

namespace eng {

// Reading and writing the small JSON files the stores keep, through a FileOps.
//
// Reading never follows a link, never blocks on a pipe, reads at most kMaxBytes and parses
// at most kMaxDepth levels of nesting; anything else, and any number the parser cannot
// represent (1e999), makes the file damaged rather than throwing.
//
// Writing goes to a fresh temporary next to the target ("<name>.tmp-<random>", created
// exclusively, so a planted file or link is never written through), which is synced,
// renamed over the target, and then the folder is synced: a crash at any point leaves
// either the old or the new file. A Temporary write leaves the two syncs out.
class JsonFile {
public:
    static constexpr std::uint64_t kMaxBytes = 1 << 20;
    static constexpr int kMaxDepth = 32;

    enum class Status { Absent, Ok, Damaged };
    struct Read {
        Status status = Status::Absent;
        nlohmann::json content;
        std::string problem;  // why a damaged file cannot be used
    };

    // Looks at the file only; moves nothing.
    static Read read(FileOps& ops, const std::filesystem::path& file);
    // The parser behind read(), limits included: nullopt with `problem` set.
    static std::optional<nlohmann::json> parse(std::string_view text, std::string& problem);

    // Replaces `file` by `content` as above. With `previous`, the current file is first
    // renamed to it, so the generation before this one is kept. False with `error` set
    // (and nothing logged) when the new content did not reach the disk: the temporary is
    // removed and the file is left as it was, except when only the final folder sync
    // failed, when the new file is in place but may not survive a power cut.
    static bool writeAtomic(FileOps& ops, const std::filesystem::path& file, const nlohmann::json& content,
                            const std::filesystem::path* previous, std::string& error,
                            Durability durability = Durability::Durable);
    // The same for any bytes and without the size limit. With `keepOpen`, the descriptor of
    // the new file is not closed but handed back there (open for writing at its end), so
    // the caller can go on appending to the file it just put in place.
    static bool writeBytesAtomic(FileOps& ops, const std::filesystem::path& file, std::string_view bytes,
                                 const std::filesystem::path* previous, std::string& error, int* keepOpen = nullptr,
                                 Durability durability = Durability::Durable);
    // Syncs the folder that holds `file`, so that its creations, renames and removals
    // survive a power cut. False with `error` set.
    static bool syncFolderOf(FileOps& ops, const std::filesystem::path& file, std::string& error);

    // Renames a file whose content cannot be used to "<name><suffix>" (or "<suffix>.1",
    // "<suffix>.2", ...) so it can still be looked at; returns the warning it logged.
    static std::string moveAside(FileOps& ops, const std::filesystem::path& file, const std::string& reason,
                                 const std::string& suffix = ".corrupt");

    // Removes the temporaries that saves of `file` cut short by a crash left behind.
    static void removeTemporaries(FileOps& ops, const std::filesystem::path& file);
};

}  // namespace eng
