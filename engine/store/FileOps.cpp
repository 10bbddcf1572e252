/*
 * Wraps the POSIX file calls behind the FileOps interface and builds whole-file reading and
 * writing on top of it. Failures travel as negative errno values in the return value, so callers
 * never consult errno themselves. The helpers take the interface as a parameter and work with any
 * implementation, while systemFileOps supplies the real one.
 */
#include "engine/store/FileOps.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {

namespace {

// Reads errno straight after the call, before anything else can change it.
int result(int value) { return value < 0 ? -errno : value; }

ssize_t result(ssize_t value) { return value < 0 ? -errno : value; }

class SystemFileOps final : public FileOps {
public:
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; readFileBytes then
    // turns it away as not a regular file.
    int openRead(const std::filesystem::path& file) override {
        return result(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    }
    // O_EXCL makes an existing name fail with -EEXIST instead of opening it, so a file already
    // there is never overwritten.
    int createExclusive(const std::filesystem::path& file) override {
        return result(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    }
    int openFolder(const std::filesystem::path& folder) override {
        return result(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    int stat(int fd, Info& info) override {
        struct ::stat st {};
        if (::fstat(fd, &st) != 0) return -errno;
        info.regular = S_ISREG(st.st_mode);
        info.size = static_cast<std::uint64_t>(st.st_size);
        return 0;
    }
    ssize_t read(int fd, void* buffer, size_t size) override { return result(::read(fd, buffer, size)); }
    ssize_t write(int fd, const void* data, size_t size) override { return result(::write(fd, data, size)); }
    int sync(int fd) override { return result(::fsync(fd)); }
    int close(int fd) override { return result(::close(fd)); }
    int rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return result(::rename(from.c_str(), to.c_str()));
    }
    int unlink(const std::filesystem::path& file) override { return result(::unlink(file.c_str())); }
    // lstat looks at the name itself, so a dangling link counts as existing. Any failure,
    // including a folder that can't be searched, reads as false.
    bool exists(const std::filesystem::path& path) override {
        struct ::stat st {};
        return ::lstat(path.c_str(), &st) == 0;
    }
    // The list is emptied even when the folder can't be opened. Names come in whatever order the
    // system gives, so sort them if order matters.
    int list(const std::filesystem::path& folder, std::vector<std::string>& names) override {
        names.clear();
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return -errno;
        while (const dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(std::move(name));
        }
        ::closedir(dir);
        return 0;
    }
};

}  // namespace

FileOps& systemFileOps() {
    static SystemFileOps ops;
    return ops;
}

// A write may accept only part of the data, so this loops until nothing is left. On an error, the
// bytes already written stay in the file.
int writeAll(FileOps& ops, int fd, std::string_view bytes) {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ops.write(fd, data, left);
        if (n == -EINTR) continue;
        if (n < 0) return static_cast<int>(n);
        // No progress and no error would loop forever, so it is reported as an I/O error.
        if (n == 0) return -EIO;
        data += n;
        left -= static_cast<size_t>(n);
    }
    return 0;
}

FileBytes readFileBytes(FileOps& ops, const std::filesystem::path& file, std::uint64_t limit) {
    FileBytes out;
    int fd = ops.openRead(file);
    // No file, or no folder for it to be in.
    if (fd == -ENOENT || fd == -ENOTDIR) return out;
    // Every exit from here on counts as unusable unless the end of the function finds no problem
    // recorded.
    out.status = FileBytes::Status::Unusable;
    if (fd == -ELOOP) {
        out.problem = "is a link, not a file";
        return out;
    }
    if (fd < 0) {
        out.problem = describeError("cannot be opened", fd);
        return out;
    }
    const std::string tooLarge = "is larger than the limit of " + std::to_string(limit) + " bytes";
    std::string& text = out.bytes;
    FileOps::Info info;
    int rc = ops.stat(fd, info);
    if (rc < 0) {
        out.problem = describeError("cannot be examined", rc);
    } else if (!info.regular) {
        out.problem = "is not a regular file";
    } else if (info.size > limit) {
        out.problem = tooLarge;
    } else {
        // Room for one byte more than the stat said, so that a file that grew since is seen
        // to; reading stops one byte past the limit.
        const size_t most = static_cast<size_t>(limit) + 1;
        // With a limit of 100 and a stat size of 40 the buffer starts at 41, and the spare byte
        // lets the next read report the end without growing. If the file keeps growing, the buffer
        // goes to 82, then 101, where reading stops and the limit check below rejects it.
        text.resize(static_cast<size_t>(info.size) + 1);
        size_t used = 0;
        while (used < most) {
            if (used == text.size()) text.resize(std::min(most, text.size() * 2));
            ssize_t n = ops.read(fd, text.data() + used, text.size() - used);
            if (n == -EINTR) continue;
            if (n < 0) {
                out.problem = describeError("read error", static_cast<int>(n));
                break;
            }
            if (n == 0) break;
            used += static_cast<size_t>(n);
        }
        text.resize(used);
        if (out.problem.empty() && used > limit) out.problem = tooLarge;
    }
    ops.close(fd);
    // After a failed read the partial bytes are cleared, so a caller never gets half a file.
    if (out.problem.empty()) out.status = FileBytes::Status::Ok;
    else text.clear();
    return out;
}

// Expects the negative form the FileOps calls return and flips the sign for strerror.
std::string describeError(const std::string& what, int negativeErrno) {
    return what + ": " + std::strerror(-negativeErrno);
}

}  // namespace eng
