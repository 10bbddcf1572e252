// The journal file: records framed so that a crash at any system call, a power cut or a
// damaged byte is told apart from a sound journal, and what a restart reads back.

#include "engine/store/Journal.h"

#include <optional>

#include <gtest/gtest.h>

#include "tests/engine/store/SimulatedDisk.h"
#include "tests/engine/store/TempDir.h"

namespace eng {
namespace {

using test::SimulatedDisk;

const std::string kFile = "/data/level.journal";

std::string recordText(int i) { return "f" + std::to_string(i * 120) + " axis Vertical " + std::to_string(i % 3); }

TEST(JournalFileTest, RecordsWrittenAndAppendedReadBackInOrderAndRemoveLeavesNothing) {
    TempDir dir;
    const auto file = dir / "level.journal";
    std::string error;
    auto w = JournalFile::Writer::create(systemFileOps(), file, "{\"scene\":\"Safari\"}", {"first"}, error);
    ASSERT_TRUE(w) << error;
    ASSERT_TRUE(w->append("second", error)) << error;
    ASSERT_TRUE(w->append(std::string(3000, 'x'), error)) << error;
    EXPECT_FALSE(w->append("", error));  // an empty record would read as a tail of zeros

    JournalFile::Read r = JournalFile::read(systemFileOps(), file);
    ASSERT_EQ(r.status, JournalFile::Status::Ok) << r.problem;
    EXPECT_EQ(r.header, "{\"scene\":\"Safari\"}");
    EXPECT_EQ(r.records, (std::vector<std::string>{"first", "second", std::string(3000, 'x')}));
    EXPECT_FALSE(r.tornTail);
    EXPECT_EQ(w->size(), readText(file).size());

    ASSERT_TRUE(w->remove(error)) << error;
    EXPECT_EQ(JournalFile::read(systemFileOps(), file).status, JournalFile::Status::Absent);
    EXPECT_FALSE(w->append("late", error));
}

TEST(JournalFileTest, ATornLastRecordIsDroppedAndDamageBeforeTheEndRefusesTheFile) {
    const std::string header = JournalFile::frame("{}");
    const std::string good = JournalFile::frame("kept");
    const std::string last = JournalFile::frame("the last one");
    const std::string start = std::string(JournalFile::kMagic, 8) + header + good;
    // Every cut inside the last record, and zeros where its bytes were (a power cut).
    for (size_t cut = 1; cut < last.size(); ++cut) {
        SimulatedDisk disk;
        disk.put(kFile, start + last.substr(0, cut));
        JournalFile::Read r = JournalFile::read(disk, kFile);
        ASSERT_EQ(r.status, JournalFile::Status::Ok) << "cut at " << cut << ": " << r.problem;
        EXPECT_EQ(r.records, std::vector<std::string>{"kept"});
        EXPECT_TRUE(r.tornTail);
    }
    {
        SimulatedDisk disk;
        disk.put(kFile, start + std::string(last.size(), '\0'));
        JournalFile::Read r = JournalFile::read(disk, kFile);
        EXPECT_EQ(r.status, JournalFile::Status::Ok);
        EXPECT_EQ(r.records, std::vector<std::string>{"kept"});
    }

    std::string flipped = good;
    flipped.back() ^= 0x20;
    const struct {
        const char* name;
        std::string bytes;
        const char* problem;
    } refused[] = {
        {"a damaged record before the last", std::string(JournalFile::kMagic, 8) + header + flipped + last,
         "fails its check while more records follow"},
        {"not a journal", "{\"version\":1}", "is not a journal"},
        {"a header cut short", std::string(JournalFile::kMagic, 8) + header.substr(0, 5), "ends inside its header"},
        {"no header", std::string(JournalFile::kMagic, 8), "has no header"},
        {"over the size limit", std::string(JournalFile::kMagic, 8) + std::string(JournalFile::kMaxBytes, 'x'),
         "larger than the limit"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        SimulatedDisk disk;
        disk.put(kFile, c.bytes);
        JournalFile::Read r = JournalFile::read(disk, kFile);
        EXPECT_EQ(r.status, JournalFile::Status::Damaged);
        EXPECT_NE(r.problem.find(c.problem), std::string::npos) << r.problem;
        EXPECT_TRUE(r.records.empty());
    }
}

TEST(JournalFileTest, AppendsStopAtTheSizeLimitAndAfterAFailedWrite) {
    SimulatedDisk disk;
    std::string error;
    auto w = JournalFile::Writer::create(disk, kFile, "h", {}, error);
    ASSERT_TRUE(w) << error;
    const std::string big(JournalFile::kMaxBytes / 4, 'r');
    int appended = 0;
    while (w->append(big, error)) ++appended;
    EXPECT_EQ(appended, 3);
    EXPECT_NE(error.find("limit"), std::string::npos) << error;
    EXPECT_FALSE(w->failed());  // a full journal still holds everything it took
    EXPECT_TRUE(w->append("small", error)) << error;

    disk.arm({.failNamed = "write", .failErrno = ENOSPC});
    EXPECT_FALSE(w->append("lost", error));
    EXPECT_TRUE(w->failed());
    EXPECT_FALSE(w->append("after", error));
    JournalFile::Read r = JournalFile::read(disk, kFile);
    ASSERT_EQ(r.status, JournalFile::Status::Ok) << r.problem;
    EXPECT_EQ(r.records.size(), 4u);
}

// A journal made and appended to, stopped (process gone) or cut (power) at every system
// call: a restart reads a sound journal holding every record that was acknowledged
// before that call, or no journal while the first one was being put in place.
TEST(JournalFileTest, AStopOrPowerCutAtEveryCallLeavesEveryAcknowledgedRecord) {
    int stopPoints = 0, restarts = 0;
    for (int call = 0;; ++call) {
        SimulatedDisk disk;
        disk.arm({.stopAt = call});
        std::string error;
        std::optional<size_t> acknowledged;  // records known to be on disk
        auto w = JournalFile::Writer::create(disk, kFile, "header", {recordText(0)}, error);
        if (w) {
            acknowledged = 1;
            for (int i = 1; i < 6 && w->append(recordText(i), error); ++i) acknowledged = i + 1;
        }
        if (!disk.stopped()) break;
        ++stopPoints;
        std::vector<SimulatedDisk> afterwards = {disk.afterKill()};
        for (size_t kept = 0; kept <= disk.unsyncedChanges(); ++kept) afterwards.push_back(disk.afterPowerCut(kept));
        for (size_t i = 0; i < afterwards.size(); ++i) {
            ++restarts;
            SCOPED_TRACE("stopped at call " + std::to_string(call) + " (" + disk.struck() + "), " +
                         (i == 0 ? "killed" : "power cut"));
            JournalFile::Read r = JournalFile::read(afterwards[i], kFile);
            if (r.status == JournalFile::Status::Absent) {
                // Only a power cut before the folder sync of the first write loses the file.
                EXPECT_FALSE(acknowledged && i == 0);
                continue;
            }
            ASSERT_EQ(r.status, JournalFile::Status::Ok) << r.problem;
            EXPECT_EQ(r.header, "header");
            ASSERT_GE(r.records.size(), acknowledged.value_or(0));
            for (size_t k = 0; k < r.records.size(); ++k) EXPECT_EQ(r.records[k], recordText(static_cast<int>(k)));
        }
    }
    std::printf("stop points %d, restarts checked %d\n", stopPoints, restarts);
    EXPECT_EQ(stopPoints, 7 + 5 * 2);  // every call of the create and of five appends
}

// A journal in a folder that goes at the end of the run syncs nothing, and a process killed
// at any of its calls still leaves every record it acknowledged; only a power cut, which
// such a folder does not outlive anyway, is not provided for.
TEST(JournalFileTest, ATemporaryJournalSyncsNothingAndAKillAtEveryCallKeepsItsRecords) {
    auto play = [](SimulatedDisk& disk, std::optional<size_t>& acknowledged) {
        std::string error;
        auto w = JournalFile::Writer::create(disk, kFile, "header", {recordText(0)}, error, Durability::Temporary);
        if (!w) return;
        acknowledged = 1;
        for (int i = 1; i < 6 && w->append(recordText(i), error); ++i) acknowledged = i + 1;
        if (acknowledged == 6u) w->remove(error);
    };
    {
        SimulatedDisk disk;
        disk.arm({.failNamed = "sync"});
        std::optional<size_t> acknowledged;
        play(disk, acknowledged);
        EXPECT_EQ(disk.struck(), "");
        EXPECT_EQ(acknowledged, 6u);
    }
    int stopPoints = 0;
    for (int call = 0;; ++call) {
        SimulatedDisk disk;
        disk.arm({.stopAt = call});
        std::optional<size_t> acknowledged;
        play(disk, acknowledged);
        if (!disk.stopped()) break;
        ++stopPoints;
        SCOPED_TRACE("stopped at call " + std::to_string(call) + " (" + disk.struck() + ")");
        SimulatedDisk restarted = disk.afterKill();
        JournalFile::Read r = JournalFile::read(restarted, kFile);
        if (r.status == JournalFile::Status::Absent) {
            EXPECT_TRUE(!acknowledged || acknowledged == 6u) << "a journal it had made is gone";
            continue;
        }
        ASSERT_EQ(r.status, JournalFile::Status::Ok) << r.problem;
        ASSERT_GE(r.records.size(), acknowledged.value_or(0));
        for (size_t k = 0; k < r.records.size(); ++k) EXPECT_EQ(r.records[k], recordText(static_cast<int>(k)));
    }
    EXPECT_GT(stopPoints, 5);
}

}  // namespace
}  // namespace eng
