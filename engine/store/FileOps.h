#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// The file-system calls the stores make, one virtual per system call, so that a test can
// stop or fail any single one of them and see what a crash or a full disk leaves behind.
// Every call returns what the system call returns on success and -errno on failure.
class FileOps {
public:
    struct Info {
        bool regular = false;
        std::uint64_t size = 0;
    };

    virtual ~FileOps() = default;

    // Opens an existing file for reading without following a link and without blocking
    // on a pipe planted in its place. Returns a descriptor.
    virtual int openRead(const std::filesystem::path& file) = 0;
    // Creates a new file for writing; fails with -EEXIST when anything, a link included,
    // already has that name. Returns a descriptor.
    virtual int createExclusive(const std::filesystem::path& file) = 0;
    // Opens a folder so that it can be synced. Returns a descriptor.
    virtual int openFolder(const std::filesystem::path& folder) = 0;
    virtual int stat(int fd, Info& info) = 0;
    virtual ssize_t read(int fd, void* buffer, size_t size) = 0;
    virtual ssize_t write(int fd, const void* data, size_t size) = 0;
    virtual int sync(int fd) = 0;
    virtual int close(int fd) = 0;
    virtual int rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    virtual int unlink(const std::filesystem::path& file) = 0;
    // Whether anything (a link included) has that name.
    virtual bool exists(const std::filesystem::path& path) = 0;
    // The names in a folder, without "." and "..".
    virtual int list(const std::filesystem::path& folder, std::vector<std::string>& names) = 0;
};

// The real file system.
FileOps& systemFileOps();

// Writes all of `bytes` with as many write calls as it takes (retrying EINTR); 0, or the
// -errno of the call that failed (-EIO when a write makes no progress).
int writeAll(FileOps& ops, int fd, std::string_view bytes);

// A whole file read through FileOps without following a link or blocking on a pipe: it
// must be a regular file of at most `limit` bytes. Absent when there is no such file (or
// no folder for it); Unusable with `problem` saying why ("is a link, not a file", "is
// larger than the limit of N bytes", "read error: ...").
struct FileBytes {
    enum class Status { Absent, Ok, Unusable };
    Status status = Status::Absent;
    std::string bytes;
    std::string problem;
};
FileBytes readFileBytes(FileOps& ops, const std::filesystem::path& file, std::uint64_t limit);

// How far a store's saves go to outlast a crash. Durable: the file and its folder are
// synced, so a power cut keeps the old generation or the new one. Temporary: the same
// files and the same renames in the same order, without the syncs, for a data folder
// that is removed when the run ends (the headless runner's own), where a power cut
// loses nothing that was meant to last.
enum class Durability { Durable, Temporary };

// "what: No such file or directory" for a -errno result.
std::string describeError(const std::string& what, int negativeErrno);

}  // namespace eng
