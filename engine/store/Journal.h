#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/FileOps.h"

namespace eng {

// An append-only file of records in the data folder, written through FileOps so that a
// crash at any system call leaves something a reader can judge. The first record is the
// header; every later one is appended and synced on its own.
//
//   file   = "PROWLJNL" record*
//   record = size (u32), check (u32), payload (size bytes)        little-endian
//
// `check` is the CRC-32 of the four size bytes followed by the payload, so a record cut
// short by a crash, or a tail of zeros a power cut left where an unsynced append was,
// never passes for a record. A payload is never empty.
//
// What a crash leaves: a new file is made beside the old one and renamed over it once its
// header is synced (JsonFile::writeBytesAtomic), so the file is either the old journal or
// the new one; an append cut short leaves a torn last record, which reading drops: the
// journal then holds every record up to the last complete one. A record that fails its
// check while complete records follow it is damage, and the whole file is refused.
class JournalFile {
public:
    static constexpr char kMagic[8] = {'P', 'R', 'O', 'W', 'L', 'J', 'N', 'L'};
    static constexpr std::uint64_t kMaxBytes = 16u << 20;  // a journal never grows beyond this
    static constexpr std::uint32_t kFrameBytes = 8;        // size and check of a record

    class Writer {
    public:
        // Replaces `file` by a journal holding `header` and then `records` (synced, put in
        // place atomically) and keeps it open for appending. Null with `error` set. A
        // Temporary journal (in a data folder removed when the run ends) makes the same
        // writes in the same order without the syncs.
        static std::unique_ptr<Writer> create(FileOps& ops, const std::filesystem::path& file, std::string_view header,
                                              const std::vector<std::string>& records, std::string& error,
                                              Durability durability = Durability::Durable);
        ~Writer();
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;

        // Appends one record and syncs the file. False with `error` set when the record does
        // not fit under kMaxBytes (nothing is written) or a write or sync failed; after a
        // failed write the file may end in a torn record, so the writer takes no more.
        bool append(std::string_view payload, std::string& error);
        // Removes the file and syncs its folder; the writer takes no more.
        bool remove(std::string& error);

        std::uint64_t size() const { return size_; }
        bool failed() const { return failed_; }
        const std::filesystem::path& file() const { return file_; }

    private:
        Writer(FileOps& ops, std::filesystem::path file, int fd, std::uint64_t size, Durability durability);
        void closeFile();

        FileOps& ops_;
        std::filesystem::path file_;
        int fd_;
        std::uint64_t size_;
        Durability durability_;
        bool failed_ = false;
    };

    enum class Status { Absent, Ok, Damaged };
    struct Read {
        Status status = Status::Absent;
        std::string header;
        std::vector<std::string> records;  // after the header, in order
        bool tornTail = false;             // a last record cut short was dropped
        std::string problem;               // why a damaged file cannot be used
    };

    // Reads a journal without following a link or blocking on a pipe; never moves anything.
    static Read read(FileOps& ops, const std::filesystem::path& file);

    // One record as it is written: size, check, payload.
    static std::string frame(std::string_view payload);
    static std::uint32_t crc32(std::string_view bytes, std::uint32_t crc = 0);
};

}  // namespace eng
