#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace eng {

// Reading and writing the small JSON files the stores keep. A damaged file is
// never fatal and never silently overwritten: it is moved aside to
// "<name>.corrupt" (or ".corrupt.1", ".corrupt.2", ...) so it can still be
// looked at, and the caller starts fresh. Writes go through a temporary file
// and a rename, so a crash mid-write leaves either the old or the new file.
class JsonFile {
public:
    // Absent file: nullopt and an empty warning. Unreadable or unparsable file:
    // moved aside, warning set (and logged) naming the file and the reason,
    // nullopt.
    static std::optional<nlohmann::json> read(const std::filesystem::path& file, std::string& warning);

    // Writes "<file>.tmp" next to the target, fsyncs it, renames it over the
    // target and fsyncs the folder. Creates the folder if needed. On failure
    // logs an error, removes the temporary and leaves the old file as it was.
    static bool writeAtomic(const std::filesystem::path& file, const nlohmann::json& content);

    // Moves a file whose content the caller cannot use out of the way; returns
    // the warning it logged. Also used by the stores for well-formed JSON of
    // the wrong shape.
    static std::string moveAside(const std::filesystem::path& file, const std::string& reason);
};

}  // namespace eng
