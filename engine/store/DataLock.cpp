/*
 * Takes a non-blocking flock on a file in the data folder and ties it to the returned object's
 * lifetime. Only a lock held elsewhere yields nullptr; other failures log a warning and return an
 * object whose descriptor is -1, so callers needing certainty ask held().
 */
#include "engine/store/DataLock.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "engine/log/Log.h"

namespace eng {

namespace {

// Reads from offset 0 without moving the file position. Anything but digits after trimming gives
// an empty string, so stray content never reaches the message.
std::string holderOf(int fd) {
    char text[32] = {};
    ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    std::string pid(text, n > 0 ? static_cast<size_t>(n) : 0);
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    return pid.find_first_not_of("0123456789") == std::string::npos ? pid : std::string();
}

}  // namespace

std::unique_ptr<DataLock> DataLock::acquire(const std::filesystem::path& folder, std::string& error) {
    const std::filesystem::path file = folder / kFileName;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    // flock also works on a read-only descriptor, so an existing lock file that can't be written
    // still keeps a second copy out.
    if (fd < 0 && (errno == EROFS || errno == EACCES)) fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        Log::warning("data lock: cannot open " + file.string() + ": " + std::strerror(errno) +
                     "; running without the lock");
        return std::unique_ptr<DataLock>(new DataLock(-1));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because the calls that follow may overwrite errno.
        const int err = errno;
        if (err == EWOULDBLOCK) {
            const std::string pid = holderOf(fd);
            ::close(fd);
            error = "the data folder " + folder.string() + " is in use by another copy of the game" +
                    (pid.empty() ? std::string() : " (process " + pid + ")") +
                    "; close it first or choose another data folder";
            return nullptr;
        }
        ::close(fd);
        Log::warning("data lock: cannot lock " + file.string() + ": " + std::strerror(err) +
                     "; running without the lock");
        return std::unique_ptr<DataLock>(new DataLock(-1));
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Written only once the lock is held, so a refused copy can't replace the holder's number.
    // Truncating first matters when the new id is shorter: "99" over "12345" would otherwise leave
    // old digits behind.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        // Only the message of a second copy misses the number; the lock itself holds.
    }
    return std::unique_ptr<DataLock>(new DataLock(fd));
}

DataLock::~DataLock() {
    // Closing the descriptor releases the lock; the file itself stays in the folder.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace eng
