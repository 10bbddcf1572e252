#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace eng {

// Keeps one store's JSON file in step with its contents: loads it once, and
// rewrites it only after a real change, at most once per flush, so keys the
// game sets every frame to the same value never touch the disk. An empty path
// means memory only. Shared by PrefsStore and FundsStore.
class StoreFile {
public:
    // Takes the parsed file and returns why its content is unusable, or an
    // empty string once it has been taken in.
    using Apply = std::function<std::string(const nlohmann::json&)>;
    using Build = std::function<nlohmann::json()>;

    explicit StoreFile(std::filesystem::path file);

    // True when the file existed and was taken in. A damaged file is moved
    // aside and the store is marked dirty so the next flush writes a fresh one.
    bool load(const Apply& apply);

    void markChanged();
    bool dirty() const { return dirty_; }

    // Writes now if dirty; false when the write failed (it stays dirty).
    bool save(const Build& build);
    // Writes if dirty, but after a failed write waits for the next change (or
    // an explicit save) instead of retrying and logging every frame.
    void endOfFrame(const Build& build);

    int writesToDisk() const { return writes_; }
    const std::filesystem::path& file() const { return file_; }
    bool inMemory() const { return file_.empty(); }

private:
    std::filesystem::path file_;
    bool dirty_ = false;
    bool failed_ = false;
    int writes_ = 0;
};

}  // namespace eng
