#include "engine/store/FileOps.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {

namespace {

int result(int value) { return value < 0 ? -errno : value; }

ssize_t result(ssize_t value) { return value < 0 ? -errno : value; }

class SystemFileOps final : public FileOps {
public:
    int openRead(const std::filesystem::path& file) override {
        return result(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    }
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
    bool exists(const std::filesystem::path& path) override {
        struct ::stat st {};
        return ::lstat(path.c_str(), &st) == 0;
    }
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

std::string describeError(const std::string& what, int negativeErrno) {
    return what + ": " + std::strerror(-negativeErrno);
}

}  // namespace eng
