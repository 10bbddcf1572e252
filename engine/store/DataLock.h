#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace eng {

// One game per data folder: an exclusive lock (flock) on "<folder>/prowl.lock", held for
// as long as the object lives. The system drops it when the process ends, however it
// ends, so a crashed game never leaves the folder locked. The lock file holds the process
// id of the holder, which the refusal of a second copy names.
class DataLock {
public:
    static constexpr const char* kFileName = "prowl.lock";

    // The lock, or nullptr with `error` set when another copy holds it. Where the lock file
    // cannot be made or the file system cannot lock (a read-only folder, say), there is no
    // other copy to keep out that could save either: a warning is logged and the game goes
    // on with an empty lock.
    static std::unique_ptr<DataLock> acquire(const std::filesystem::path& folder, std::string& error);
    ~DataLock();
    DataLock(const DataLock&) = delete;
    DataLock& operator=(const DataLock&) = delete;

    bool held() const { return fd_ >= 0; }

private:
    explicit DataLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace eng
