// Generations, fallback and failed writes of the stores' files, on a simulated disk.

#include "engine/store/StoreFile.h"

#include <cstring>
#include <optional>

#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "engine/store/FundsStore.h"
#include "engine/store/JsonFile.h"
#include "engine/store/PrefsStore.h"
#include "tests/engine/store/SimulatedDisk.h"

namespace eng {
namespace {

using test::SimulatedDisk;

const std::string kPrefs = "/data/prefs.json";
const std::string kFunds = "/data/funds.json";

// Level 4 and 350 coins in the previous generation, Level 5 and 600 coins in the current one.
void twoGenerations(SimulatedDisk& disk) {
    // Each store is saved twice, so the first save ends up as the .prev file and the second as the
    // current one. A test can then tell from the value which file was read: Level 4 or 5, 350
    // coins or 350 + 250 = 600.
    PrefsStore prefs(kPrefs, disk);
    FundsStore funds(kFunds, 0, disk);
    prefs.setInt("Level", 4);
    funds.add("coins", 350);
    // A failed ASSERT leaves only this helper, not the test that called it, which would carry on
    // with whatever is on the disk.
    ASSERT_TRUE(prefs.save() && funds.save());
    prefs.setInt("Level", 5);
    funds.add("coins", 250);
    ASSERT_TRUE(prefs.save() && funds.save());
}

// Looks for ".tmp" anywhere in a name, so a leftover is found whatever comes before or after it.
bool hasTemporary(const SimulatedDisk& disk) {
    for (const std::string& name : disk.names()) {
        if (name.find(".tmp") != std::string::npos) return true;
    }
    return false;
}

TEST(StoreFileTest, ADamagedOrUnreadableFileFallsBackToThePreviousGeneration) {
    const struct {
        const char* name;
        // A reference, because the loop tells the two stores apart by the address of the string;
        // with a copy here no row would count as a prefs row.
        const std::string& file;
        std::string bytes;  // empty: the file stays, but reading it fails with EIO
    } cases[] = {
        {"garbage", kPrefs, std::string("\0\0garbage\xff", 11)},
        {"wrong shape", kPrefs, "[1, 2, 3]"},
        {"Level beyond a double", kPrefs, R"({"version":1,"ints":{"Level":1e999}})"},
        {"Level beyond an int", kPrefs, R"({"version":1,"ints":{"Level":3000000000}})"},
        {"over the size limit", kPrefs, "{}" + std::string(JsonFile::kMaxBytes, '\n')},
        {"prefs read error", kPrefs, ""},
        {"coins beyond a double", kFunds, R"({"version":1,"balances":{"coins":7e400}})"},
        {"coins not a number", kFunds, R"({"version":1,"balances":{"coins":"lots"}})"},
        {"bad generation", kFunds, R"({"version":1,"generation":-4,"balances":{"coins":9}})"},
        {"funds read error", kFunds, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedDisk disk;
        twoGenerations(disk);
        const std::string before = *disk.get(c.file);
        if (c.bytes.empty()) {
            // Armed only now, after the set-up saves; the plan strikes the first read that
            // follows, which is why the order of opening below matters.
            disk.arm({.failNamed = "read"});
        } else {
            disk.put(c.file, c.bytes);
        }
        const bool prefsHit = &c.file == &kPrefs;
        LogCapture log;
        {
            // The damaged store opens first, so that a read error strikes its file.
            std::optional<PrefsStore> prefs;
            std::optional<FundsStore> funds;
            if (prefsHit) prefs.emplace(kPrefs, disk);
            funds.emplace(kFunds, 0, disk);
            if (!prefsHit) prefs.emplace(kPrefs, disk);

            // Only the store that was hit steps back a generation: a prefs row gives Level 4 with
            // 600 coins, a funds row Level 5 with 350.
            EXPECT_EQ(prefs->getInt("Level"), prefsHit ? 4 : 5);
            EXPECT_EQ(funds->balance(), prefsHit ? 600 : 350);
            EXPECT_TRUE(log.contains(LogLevel::Warning, c.file + " is damaged; using the previous generation"));
            // The file is set aside with its contents intact; after a read error that means the
            // good bytes it held all along.
            EXPECT_EQ(disk.get(c.file + ".corrupt"), c.bytes.empty() ? before : c.bytes);
            // A sound current file goes out at the next flush, without waiting for a change.
            prefs->endOfFrame();
            funds->endOfFrame();
        }
        // From here on a silent log is the proof that the flush replaced the bad file: opening it
        // again would warn once more.
        log.clear();
        PrefsStore prefs(kPrefs, disk);
        FundsStore funds(kFunds, 0, disk);
        EXPECT_EQ(prefs.getInt("Level"), prefsHit ? 4 : 5);
        EXPECT_EQ(funds.balance(), prefsHit ? 600 : 350);
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST(StoreFileTest, AMissingCurrentFileBesideAPreviousOneIsACrashBetweenTheRenames) {
    SimulatedDisk disk;
    twoGenerations(disk);
    // The state left by a stop after the current file was renamed to .prev and before the new one
    // took its name.
    disk.unlink(kPrefs);
    const std::string previous = *disk.get(kPrefs + ".prev");
    LogCapture log;

    PrefsStore prefs(kPrefs, disk);
    EXPECT_EQ(prefs.getInt("Level"), 4);
    EXPECT_TRUE(log.contains(LogLevel::Warning, kPrefs + " is missing; using the previous generation"));
    ASSERT_TRUE(prefs.save());
    // The previous generation stays what it was: the current file was not one to keep.
    EXPECT_EQ(disk.get(kPrefs + ".prev"), previous);
    // A fresh store reads 4 from the current file just written, the value recovered from the
    // previous generation.
    EXPECT_EQ(PrefsStore(kPrefs, disk).getInt("Level"), 4);
}

TEST(StoreFileTest, WithBothGenerationsDamagedTheDefaultsAreUsedAndBothKeptAside) {
    SimulatedDisk disk;
    twoGenerations(disk);
    disk.put(kFunds, "garbage");
    disk.put(kFunds + ".prev", R"({"version":1,"balances":{"coins":1e999}})");
    LogCapture log;

    // The starting balance of 75 counts only because neither generation can be loaded.
    FundsStore funds(kFunds, 75, disk);
    EXPECT_EQ(funds.balance(), 75);
    EXPECT_EQ(disk.get(kFunds + ".corrupt"), "garbage");
    EXPECT_EQ(disk.get(kFunds + ".prev.corrupt"), R"({"version":1,"balances":{"coins":1e999}})");
    EXPECT_EQ(log.count("moved aside"), 2);
    ASSERT_TRUE(funds.save());
    // Opened with a different starting balance, 0, so that 75 can only have come from the saved
    // file.
    EXPECT_EQ(FundsStore(kFunds, 0, disk).balance(), 75);
}

TEST(StoreFileTest, EachSaveCountsUpTheGenerationInTheFile) {
    SimulatedDisk disk;
    twoGenerations(disk);
    // Numbering starts at 1 with the first save, so after two saves the current file carries 2 and
    // the previous one 1.
    EXPECT_EQ(nlohmann::json::parse(*disk.get(kPrefs))["generation"], 2);
    EXPECT_EQ(nlohmann::json::parse(*disk.get(kPrefs + ".prev"))["generation"], 1);
    StoreFile file(kPrefs, disk);
    EXPECT_TRUE(file.load([](const nlohmann::json&) { return std::string(); }));
    EXPECT_EQ(file.generation(), 2u);
}

TEST(StoreFileTest, AFailedWriteKeepsTheLastGoodFilesIsLoggedAndCounted) {
    const struct {
        // One row for each kind of call a save makes, with the errno it returns; the error's text
        // must turn up in the log.
        const char* call;
        int error;
    } cases[] = {{"create", EROFS}, {"write", ENOSPC}, {"sync", EIO}, {"close", EIO}, {"rename", EIO}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        SimulatedDisk disk;
        twoGenerations(disk);
        const std::string current = *disk.get(kPrefs);
        const std::string previous = *disk.get(kPrefs + ".prev");
        LogCapture log;
        PrefsStore prefs(kPrefs, disk);
        prefs.setInt("Level", 6);
        // Armed after the store has opened, so the fault falls within the save.
        disk.arm({.failNamed = c.call, .failErrno = c.error});

        EXPECT_FALSE(prefs.save());

        EXPECT_EQ(disk.struck(), c.call);
        EXPECT_EQ(prefs.saveErrors(), 1);
        EXPECT_TRUE(prefs.dirty());
        EXPECT_TRUE(log.contains(LogLevel::Error, "cannot save " + kPrefs));
        EXPECT_TRUE(log.contains(std::strerror(c.error)));
        // Holds for the rename row too: the first rename is the one that fails, so neither
        // generation has moved yet.
        EXPECT_EQ(disk.get(kPrefs), current);
        EXPECT_EQ(disk.get(kPrefs + ".prev"), previous);
        EXPECT_FALSE(hasTemporary(disk));
        EXPECT_EQ(PrefsStore(kPrefs, disk).getInt("Level"), 5);

        // The plan fails a single call, so the same store can save now, and it still has Level 6
        // to write because it stayed dirty.
        EXPECT_TRUE(prefs.save());  // the disk has room again
        EXPECT_EQ(PrefsStore(kPrefs, disk).getInt("Level"), 6);
        // The failed attempt did not use up a generation: the previous file is the Level 5 one,
        // byte for byte.
        EXPECT_EQ(disk.get(kPrefs + ".prev"), current);
    }
}

}  // namespace
}  // namespace eng
