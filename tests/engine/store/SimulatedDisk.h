#pragma once

#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/store/FileOps.h"

namespace eng::test {

// A disk in memory behind the stores' FileOps, which can stop the process or fail one
// call at a chosen system call, and which knows what a power cut would keep.
//
// What it keeps in mind the way a real file system does: a file's bytes survive a power
// cut once the file was synced, and changes to a folder (create, rename, unlink) once the
// folder was synced; unsynced folder changes may survive in the order they were made, so
// a power cut keeps some prefix of them.
class SimulatedDisk final : public FileOps {
public:
    // Calls counted from arm(); a stop at call N means calls 0..N-1 took effect, call N
    // (a write: half of its bytes) and everything after did not: the process is gone.
    struct Plan {
        std::optional<int> stopAt;
        std::optional<int> failAt;  // that one call fails with failErrno, the rest go on
        std::string failNamed;      // or: the first call of this name ("read", "write", ...)
        int failErrno = EIO;
    };

    explicit SimulatedDisk(std::vector<std::string> folders = {"/data"});

    void arm(Plan plan);
    int calls() const { return calls_; }
    bool stopped() const { return stopped_; }
    // The name of the call at which the plan struck ("rename", ...), for messages.
    const std::string& struck() const { return struck_; }

    // What a restart finds after the process stopped (every call that ran took effect).
    SimulatedDisk afterKill() const;
    // What a restart finds after a power cut now, with the first `kept` of the unsynced
    // folder changes on disk (0 .. unsyncedChanges()).
    SimulatedDisk afterPowerCut(size_t kept) const;
    size_t unsyncedChanges() const { return pending_.size(); }

    // Direct access for setting up and looking at a disk; no faults, no counting.
    void put(const std::string& path, const std::string& bytes);
    std::optional<std::string> get(const std::string& path) const;
    std::vector<std::string> names() const;

    int openRead(const std::filesystem::path& file) override;
    int createExclusive(const std::filesystem::path& file) override;
    int openFolder(const std::filesystem::path& folder) override;
    int stat(int fd, Info& info) override;
    ssize_t read(int fd, void* buffer, size_t size) override;
    ssize_t write(int fd, const void* data, size_t size) override;
    int sync(int fd) override;
    int close(int fd) override;
    int rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    int unlink(const std::filesystem::path& file) override;
    bool exists(const std::filesystem::path& path) override;
    int list(const std::filesystem::path& folder, std::vector<std::string>& names) override;

private:
    struct Inode {
        std::string bytes;
        std::string synced;
    };
    using Table = std::map<std::string, std::shared_ptr<Inode>>;
    struct Change {
        enum Kind { Create, Rename, Unlink } kind;
        std::string from, to;
        std::shared_ptr<Inode> inode;
    };
    struct Open {
        std::shared_ptr<Inode> inode;  // null for a folder
        std::string path;
        size_t offset = 0;
    };

    // Counts the call; 0 when it may run, else the -errno it returns.
    int enter(const char* name);
    static void apply(Table& table, const Change& change);
    static std::string folderOf(const std::string& path);

    std::set<std::string> folders_;
    Table files_;    // as the running process sees them
    Table durable_;  // the folder entries as last synced
    std::vector<Change> pending_;
    std::map<int, Open> open_;
    int nextFd_ = 3;

    Plan plan_;
    int calls_ = 0;
    bool armed_ = false, stopped_ = false;
    std::string struck_;
};

}  // namespace eng::test
