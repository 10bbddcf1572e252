/*
 * Builds, extends and reads back a checksummed log of records. frame() lays out a record for both
 * create() and append(), and read() takes the same layout apart with getU32() and crc32(), so the
 * two sides must change together. create() puts a complete file in place through
 * JsonFile::writeBytesAtomic and gets back its open descriptor, which the Writer then owns and
 * append() writes to. A failed append, or a call to remove(), sets failed_, and from then on the
 * Writer refuses records.
 */
#include "engine/store/Journal.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "engine/store/JsonFile.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kMaxPayload = static_cast<std::uint32_t>(JournalFile::kMaxBytes);

// Lowest byte first whatever the machine's own byte order: 0x01020304 is stored as 04 03 02 01.
void putU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// The caller must make sure that four bytes exist from `at` on. The cast to unsigned char matters:
// a negative char would otherwise sign-extend and set the higher bytes of the result.
std::uint32_t getU32(std::string_view in, size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

// kMagic has no terminating NUL, so the view needs its length of 8 spelled out.
std::string_view magic() { return {JournalFile::kMagic, sizeof JournalFile::kMagic}; }

}  // namespace

// Table-driven CRC-32, one byte per step. `crc` is inverted on the way in and again on the way
// out, so the result for one piece can be passed in as the start for the next: crc32(b, crc32(a))
// equals the CRC of a followed by b. frame() and read() use this to cover size and payload without
// joining them.
std::uint32_t JournalFile::crc32(std::string_view bytes, std::uint32_t crc) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (char ch : bytes) crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xff] ^ (crc >> 8);
    return ~crc;
}

// A payload of 3 bytes gives 11: size 3, the check, then the payload. Empty or oversized payloads
// are not caught here; create() and append() refuse them.
std::string JournalFile::frame(std::string_view payload) {
    std::string size;
    putU32(size, static_cast<std::uint32_t>(payload.size()));
    std::string out;
    out.reserve(kFrameBytes + payload.size());
    out += size;
    putU32(out, crc32(payload, crc32(size)));
    out += payload;
    return out;
}

JournalFile::Writer::Writer(FileOps& ops, fs::path file, int fd, std::uint64_t size, Durability durability)
    : ops_(ops), file_(std::move(file)), fd_(fd), size_(size), durability_(durability) {}

JournalFile::Writer::~Writer() { closeFile(); }

// Setting fd_ to -1 lets remove() and then the destructor both call this while the descriptor is
// closed once.
void JournalFile::Writer::closeFile() {
    if (fd_ >= 0) ops_.close(fd_);
    fd_ = -1;
}

std::unique_ptr<JournalFile::Writer> JournalFile::Writer::create(FileOps& ops, const fs::path& file,
                                                                 std::string_view header,
                                                                 const std::vector<std::string>& records,
                                                                 std::string& error, Durability durability) {
    std::string bytes(magic());
    // Everything is checked before the disk is touched, so a refused call leaves an existing
    // journal alone. Empty records are refused because read() takes a size of 0 for a torn tail.
    for (std::string_view r : records) {
        if (r.empty()) {
            error = "a journal record must not be empty";
            return nullptr;
        }
    }
    if (header.empty()) {
        error = "a journal needs a header";
        return nullptr;
    }
    bytes += frame(header);
    for (std::string_view r : records) bytes += frame(r);
    if (bytes.size() > kMaxBytes) {
        error = "the journal (" + std::to_string(bytes.size()) + " bytes) is larger than the limit of " +
                std::to_string(kMaxBytes) + " bytes";
        return nullptr;
    }
    int fd = -1;
    // A journal that is in place but whose folder could not be synced is still the one to
    // append to: it is only less certain to survive a power cut, and the next sync helps.
    std::string folderError;
    if (!JsonFile::writeBytesAtomic(ops, file, bytes, nullptr, folderError, &fd, durability)) {
        // writeBytesAtomic hands over the descriptor only after the new file has been renamed into
        // place, so a negative fd means that the journal was not replaced.
        if (fd < 0) {
            error = folderError;
            return nullptr;
        }
    }
    return std::unique_ptr<Writer>(new Writer(ops, file, fd, bytes.size(), durability));
}

bool JournalFile::Writer::append(std::string_view payload, std::string& error) {
    if (failed_ || fd_ < 0) {
        error = "the journal " + file_.string() + " takes no more records";
        return false;
    }
    if (payload.empty()) {
        error = "a journal record must not be empty";
        return false;
    }
    // Counts the frame as well: with size_ at 16777200, a payload of 8 bytes lands exactly on the
    // limit of 16777216 and is taken, one of 9 is refused. This refusal does not set failed_, so a
    // smaller record may still follow.
    if (size_ + kFrameBytes + payload.size() > kMaxBytes) {
        error = "the journal " + file_.string() + " has reached its limit of " + std::to_string(kMaxBytes) + " bytes";
        return false;
    }
    const std::string bytes = frame(payload);
    int rc = writeAll(ops_, fd_, bytes);
    if (rc == 0 && durability_ == Durability::Durable) rc = ops_.sync(fd_);
    if (rc < 0) {
        // The file may now end in part of a record. Anything appended after it would turn a torn
        // tail, which read() drops, into damage in the middle, which makes it refuse the file.
        failed_ = true;
        error = describeError("appending to " + file_.string(), rc);
        return false;
    }
    size_ += bytes.size();
    return true;
}

bool JournalFile::Writer::remove(std::string& error) {
    closeFile();
    failed_ = true;
    int rc = ops_.unlink(file_);
    // A file that is already gone counts as removed, and the folder is still synced.
    if (rc < 0 && rc != -ENOENT) {
        error = describeError("removing " + file_.string(), rc);
        return false;
    }
    return durability_ == Durability::Temporary || JsonFile::syncFolderOf(ops_, file_, error);
}

JournalFile::Read JournalFile::read(FileOps& ops, const fs::path& file) {
    Read out;
    FileBytes got = readFileBytes(ops, file, kMaxBytes);
    if (got.status == FileBytes::Status::Absent) return out;
    // Damaged is the answer until the whole file has been walked, so the early returns below need
    // only set `problem`.
    out.status = Status::Damaged;
    if (got.status != FileBytes::Status::Ok) {
        out.problem = std::move(got.problem);
        return out;
    }
    const std::string_view bytes = got.bytes;
    if (bytes.size() < magic().size() || bytes.substr(0, magic().size()) != magic()) {
        out.problem = "is not a journal (no \"PROWLJNL\" at its start)";
        return out;
    }
    size_t at = magic().size();
    int index = 0;
    while (at < bytes.size()) {
        const size_t left = bytes.size() - at;
        const std::string where = index == 0 ? "the header" : "record " + std::to_string(index);
        // Whatever a crash cut short is at the very end: a frame or a payload that runs past
        // the end, or a last record whose bytes a power cut did not keep.
        bool torn = left < kFrameBytes;
        std::uint32_t size = 0;
        bool sound = false;
        if (!torn) {
            size = getU32(bytes, at);
            // The order of the tests matters: once size is known to be at most kMaxPayload,
            // kFrameBytes + size cannot wrap around in 32 bits. A size of 0 is what a tail of
            // zeros reads as.
            torn = size == 0 || size > kMaxPayload || kFrameBytes + size > left;
            if (!torn) {
                const std::uint32_t check = getU32(bytes, at + 4);
                sound = crc32(bytes.substr(at + kFrameBytes, size), crc32(bytes.substr(at, 4))) == check;
                // A failed check is forgiven only when the record ends exactly at the end of the
                // file. With 20 bytes left, a bad record of size 12 is a torn tail, while one of
                // size 5 has 7 bytes after it and counts as damage.
                torn = !sound && kFrameBytes + size == left;
            }
        }
        if (torn) {
            // Without a complete header there is nothing to fall back to, so a torn header is
            // damage and not a dropped tail.
            if (index == 0) {
                out.problem = "ends inside its header (at byte " + std::to_string(at) + ")";
                return out;
            }
            out.tornTail = true;
            break;
        }
        if (!sound) {
            out.problem = where + " (at byte " + std::to_string(at) + ") fails its check while more records follow";
            out.records.clear();
            return out;
        }
        std::string payload(bytes.substr(at + kFrameBytes, size));
        if (index == 0) out.header = std::move(payload);
        else out.records.push_back(std::move(payload));
        at += kFrameBytes + size;
        ++index;
    }
    // Reached when the file holds the magic and nothing else.
    if (index == 0) {
        out.problem = "has no header";
        return out;
    }
    out.status = Status::Ok;
    return out;
}

}  // namespace eng
