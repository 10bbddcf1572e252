#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/store/FileOps.h"

namespace eng {

// Keeps one store's JSON file in step with its contents: loads it once, and rewrites it
// only after a real change, at most once per flush, so keys the game sets every frame to
// the same value never touch the disk. An empty path means memory only. Shared by every
// store of the data folder (PrefsStore, FundsStore).
//
// Two generations are kept: "<name>" and "<name>.prev", the one before it. Each save
// writes a fresh file (see JsonFile::writeAtomic), turning the current one into the
// previous generation, and counts up the file's top-level "generation" number. Loading
// takes the current file; when it is damaged or unreadable it is moved aside with a
// warning and the previous generation is taken instead (also when the current file is
// missing beside a previous one, which a crash between the two renames of a save leaves).
class StoreFile {
public:
    // Takes the parsed file and returns why its content is unusable, or an empty string
    // once it has been taken in. On a problem it must leave the store as it was.
    using Apply = std::function<std::string(const nlohmann::json&)>;
    using Build = std::function<nlohmann::json()>;

    explicit StoreFile(std::filesystem::path file, FileOps& ops = systemFileOps(),
                       Durability durability = Durability::Durable);

    // True when a generation was taken in. After a fallback or a damaged file the store
    // is marked dirty, so the next flush writes a sound current file.
    bool load(const Apply& apply);

    void markChanged();
    bool dirty() const { return dirty_; }

    // Writes now if dirty; false when the write failed (it is logged and counted, the
    // store stays dirty and the file on disk keeps the last good generation).
    bool save(const Build& build);
    // Writes if dirty, but after a failed write waits for the next change (or an explicit
    // save) instead of retrying and logging every frame.
    void endOfFrame(const Build& build);

    int writesToDisk() const { return writes_; }
    int saveErrors() const { return saveErrors_; }
    std::uint64_t generation() const { return generation_; }
    const std::filesystem::path& file() const { return file_; }
    std::filesystem::path previousFile() const;
    bool inMemory() const { return file_.empty(); }

private:
    std::string take(const nlohmann::json& content, const Apply& apply);

    std::filesystem::path file_;
    FileOps* ops_;
    Durability durability_;
    // The current file holds a generation worth keeping, so the next save turns it into
    // the previous one; a damaged file that could not be moved aside never is.
    bool keepCurrent_ = false;
    bool dirty_ = false;
    bool failed_ = false;
    int writes_ = 0;
    int saveErrors_ = 0;
    std::uint64_t generation_ = 0;
};

}  // namespace eng
