/*
 * Models a disk in memory to test what a killed process or a power cut leaves behind. Names and
 * contents become durable separately: files_ and each inode's bytes are what the running process
 * sees, while durable_ and synced are what survives a power cut. Name changes wait in pending_
 * until their folder is synced. Every file operation first passes through enter, which counts it
 * and may fail it or stop the disk; afterKill and afterPowerCut then build the disk a restart
 * would find.
 */
#include "tests/engine/store/SimulatedDisk.h"

#include <algorithm>
#include <cstring>

namespace eng::test {

SimulatedDisk::SimulatedDisk(std::vector<std::string> folders) : folders_(folders.begin(), folders.end()) {}

// Counting starts again from zero here, so files prepared beforehand do not shift the call numbers
// in the plan.
void SimulatedDisk::arm(Plan plan) {
    plan_ = plan;
    armed_ = true;
    calls_ = 0;
}

// Returns 0 to let the call proceed or a negative errno to end it. Calls are numbered from zero:
// with stopAt 2, two calls go through and the third stops the disk. From then on everything gets
// -EIO and is no longer counted, and struck_ keeps the name of the call that was hit.
int SimulatedDisk::enter(const char* name) {
    if (!armed_) return 0;
    if (stopped_) return -EIO;
    const int call = calls_++;
    if (plan_.stopAt && call == *plan_.stopAt) {
        stopped_ = true;
        struck_ = name;
        return -EIO;
    }
    if ((plan_.failAt && call == *plan_.failAt) || (!plan_.failNamed.empty() && plan_.failNamed == name)) {
        // Forgetting the name makes the failure strike once; a later call of the same name goes
        // through.
        plan_.failNamed.clear();
        struck_ = name;
        return -plan_.failErrno;
    }
    return 0;
}

std::string SimulatedDisk::folderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

// One rule serves both the live and the durable table. A rename looks its source up in the table
// it is given, so it does nothing where that name is not present, and it replaces whatever the
// target name held.
void SimulatedDisk::apply(Table& table, const Change& change) {
    switch (change.kind) {
        case Change::Create: table[change.to] = change.inode; break;
        case Change::Rename:
            if (auto it = table.find(change.from); it != table.end()) {
                auto inode = it->second;
                table.erase(it);
                table[change.to] = inode;
            }
            break;
        case Change::Unlink: table.erase(change.from); break;
    }
}

// The operating system outlives a killed process, so unsynced names and bytes are all kept. The
// copy is not armed, and put makes its contents durable.
SimulatedDisk SimulatedDisk::afterKill() const {
    SimulatedDisk disk({folders_.begin(), folders_.end()});
    for (const auto& [path, inode] : files_) disk.put(path, inode->bytes);
    return disk;
}

// Keeps the first `kept` waiting name changes, in order, with synced bytes only. If a file is
// created, written without a sync and renamed, then 0 leaves no file, 1 leaves the old name and 2
// the new one, empty in both cases.
SimulatedDisk SimulatedDisk::afterPowerCut(size_t kept) const {
    Table table = durable_;
    for (size_t i = 0; i < kept && i < pending_.size(); ++i) apply(table, pending_[i]);
    SimulatedDisk disk({folders_.begin(), folders_.end()});
    for (const auto& [path, inode] : table) disk.put(path, inode->synced);
    return disk;
}

// Bypasses enter, so it is neither counted nor failed. Both tables share the inode, so a later
// sync through a descriptor reaches the durable side as well.
void SimulatedDisk::put(const std::string& path, const std::string& bytes) {
    auto inode = std::make_shared<Inode>(Inode{bytes, bytes});
    files_[path] = inode;
    durable_[path] = inode;
}

std::optional<std::string> SimulatedDisk::get(const std::string& path) const {
    auto it = files_.find(path);
    if (it == files_.end()) return std::nullopt;
    return it->second->bytes;
}

std::vector<std::string> SimulatedDisk::names() const {
    std::vector<std::string> out;
    for (const auto& entry : files_) out.push_back(entry.first);
    return out;
}

int SimulatedDisk::openRead(const std::filesystem::path& file) {
    if (int rc = enter("open")) return rc;
    auto it = files_.find(file.string());
    if (it == files_.end()) return -ENOENT;
    // The descriptor holds the inode, not the name, so it stays usable after the file is renamed
    // or unlinked.
    open_[nextFd_] = {it->second, file.string()};
    return nextFd_++;
}

int SimulatedDisk::createExclusive(const std::filesystem::path& file) {
    if (int rc = enter("create")) return rc;
    const std::string path = file.string();
    if (files_.count(path) || folders_.count(path)) return -EEXIST;
    if (!folders_.count(folderOf(path))) return -ENOENT;
    auto inode = std::make_shared<Inode>();
    files_[path] = inode;
    // durable_ is left alone: until the folder is synced, a power cut can lose the name even if
    // the file's bytes were synced.
    pending_.push_back({Change::Create, "", path, inode});
    open_[nextFd_] = {inode, path};
    return nextFd_++;
}

int SimulatedDisk::openFolder(const std::filesystem::path& folder) {
    if (int rc = enter("openFolder")) return rc;
    if (!folders_.count(folder.string())) return -ENOENT;
    // A null inode marks a folder handle. read and write refuse it, stat reports it as not
    // regular, and sync takes it to mean the folder's names.
    open_[nextFd_] = {nullptr, folder.string()};
    return nextFd_++;
}

int SimulatedDisk::stat(int fd, Info& info) {
    if (int rc = enter("stat")) return rc;
    auto it = open_.find(fd);
    if (it == open_.end()) return -EBADF;
    info.regular = it->second.inode != nullptr;
    info.size = it->second.inode ? it->second.inode->bytes.size() : 0;
    return 0;
}

ssize_t SimulatedDisk::read(int fd, void* buffer, size_t size) {
    if (int rc = enter("read")) return rc;
    auto it = open_.find(fd);
    if (it == open_.end() || !it->second.inode) return -EBADF;
    Open& o = it->second;
    const std::string& bytes = o.inode->bytes;
    size_t n = o.offset < bytes.size() ? std::min(size, bytes.size() - o.offset) : 0;
    std::memcpy(buffer, bytes.data() + o.offset, n);
    o.offset += n;
    return static_cast<ssize_t>(n);
}

ssize_t SimulatedDisk::write(int fd, const void* data, size_t size) {
    // Taken before enter, to tell the write that stops the disk from writes arriving later. Of 10
    // bytes, the stopping write stores 5 and still returns -EIO; later writes and planned failures
    // store none.
    const bool wasStopped = stopped_;
    int rc = enter("write");
    auto it = open_.find(fd);
    if (it == open_.end() || !it->second.inode) return rc ? rc : -EBADF;
    // The process dies in the middle of this write: half of it reached the file.
    if (rc && (wasStopped || !stopped_)) return rc;
    Open& o = it->second;
    const size_t n = rc ? size / 2 : size;
    std::string& bytes = o.inode->bytes;
    if (bytes.size() < o.offset + n) bytes.resize(o.offset + n);
    std::memcpy(bytes.data() + o.offset, data, n);
    o.offset += n;
    return rc ? rc : static_cast<ssize_t>(n);
}

// On a file this makes the bytes durable but not the name. On a folder it applies the waiting
// changes whose name lies there, judged by the target for a create or rename and by the removed
// name for an unlink.
int SimulatedDisk::sync(int fd) {
    if (int rc = enter("sync")) return rc;
    auto it = open_.find(fd);
    if (it == open_.end()) return -EBADF;
    if (it->second.inode) {
        it->second.inode->synced = it->second.inode->bytes;
        return 0;
    }
    const std::string& folder = it->second.path;
    // Changes in other folders keep waiting in their original order, which afterPowerCut depends
    // on.
    std::vector<Change> later;
    for (const Change& change : pending_) {
        if (folderOf(change.kind == Change::Unlink ? change.from : change.to) == folder) {
            apply(durable_, change);
        } else {
            later.push_back(change);
        }
    }
    pending_ = std::move(later);
    return 0;
}

int SimulatedDisk::close(int fd) {
    int rc = enter("close");
    if (stopped_) return rc;
    // Like the real call, a failing close still frees the descriptor.
    return open_.erase(fd) ? rc : -EBADF;
}

int SimulatedDisk::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (int rc = enter("rename")) return rc;
    auto it = files_.find(from.string());
    if (it == files_.end()) return -ENOENT;
    Change change{Change::Rename, from.string(), to.string(), it->second};
    apply(files_, change);
    pending_.push_back(change);
    return 0;
}

int SimulatedDisk::unlink(const std::filesystem::path& file) {
    if (int rc = enter("unlink")) return rc;
    if (!files_.count(file.string())) return -ENOENT;
    Change change{Change::Unlink, file.string(), "", nullptr};
    // Only the live name goes now; the durable table still has it, so a power cut before the
    // folder sync can bring the file back.
    apply(files_, change);
    pending_.push_back(change);
    return 0;
}

// A bool leaves no room for an error, so a failed or stopped call reads as "not there".
bool SimulatedDisk::exists(const std::filesystem::path& path) {
    if (enter("lstat")) return false;
    return files_.count(path.string()) || folders_.count(path.string());
}

int SimulatedDisk::list(const std::filesystem::path& folder, std::vector<std::string>& names) {
    // Cleared ahead of enter, so a failed call hands back an empty list rather than stale names.
    names.clear();
    if (int rc = enter("list")) return rc;
    if (!folders_.count(folder.string())) return -ENOENT;
    for (const auto& entry : files_) {
        if (folderOf(entry.first) == folder.string()) {
            names.push_back(std::filesystem::path(entry.first).filename().string());
        }
    }
    return 0;
}

}  // namespace eng::test
