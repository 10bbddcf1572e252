/*
 * Exercises the shared stores behind prefs() and funds(): in memory without a folder, on a real
 * folder across a reopen, and with a folder that cannot be used. The stores outlive a single test,
 * so the fixture closes them after each one, while its temporary folder still exists. A flush
 * leaves a store whose write failed alone until it changes, whereas an explicit save tries again.
 */
#include "engine/store/Stores.h"

#include <gtest/gtest.h>

#include "engine/log/Log.h"

#include "tests/engine/store/TempDir.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

class StoresTest : public ::testing::Test {
protected:
    void TearDown() override { closeStores(); }
    TempDir dir;
};

TEST_F(StoresTest, UnopenedStoresWorkInMemory) {
    closeStores();
    prefs().setInt("seen", 1);
    funds().add("coins", 10);
    flushStores();
    EXPECT_EQ(prefs().getInt("seen"), 1);
    EXPECT_EQ(funds().balance(), 10);
    EXPECT_TRUE(prefs().file().empty());
    EXPECT_EQ(prefs().writesToDisk() + funds().writesToDisk(), 0);
}

TEST_F(StoresTest, OpenedStoresLiveUnderTheFolderAndSurviveReopening) {
    const fs::path folder = dir / "data";
    openStores(folder, 500);
    EXPECT_EQ(funds().balance(), 500);
    prefs().setString("lang", "zh");
    funds().add("coins", -200);
    flushStores();
    EXPECT_TRUE(fs::exists(folder / "prefs.json"));
    EXPECT_TRUE(fs::exists(folder / "funds.json"));

    prefs().setInt("unflushed", 3);  // saved when the store is dropped on reopen
    // The 500 is a starting balance for a folder without funds, not a gift at each opening: 500 -
    // 200 stays 300.
    openStores(folder, 500);
    EXPECT_EQ(prefs().getString("lang"), "zh");
    EXPECT_EQ(prefs().getInt("unflushed"), 3);
    EXPECT_EQ(funds().balance(), 300);
}

TEST_F(StoresTest, FailedWritesAreCountedAndAnExplicitSaveRetriesThem) {
    writeText(dir / "blocker", "a file where the data folder should be");
    LogCapture log;
    openStores(dir / "blocker", 0);
    prefs().setInt("Level", 3);
    funds().add("coins", 10);
    flushStores();
    flushStores();  // a failed write waits for the next change
    // One failure per store from the first flush; the second flush adds none.
    EXPECT_EQ(storeSaveErrors(), 2);
    EXPECT_FALSE(saveStores());
    // The explicit save tried both stores again, 2 + 2 = 4.
    EXPECT_EQ(storeSaveErrors(), 4);
    EXPECT_EQ(log.count("cannot save"), 4);

    fs::remove(dir / "blocker");
    fs::create_directory(dir / "blocker");
    EXPECT_TRUE(saveStores());
    EXPECT_EQ(storeSaveErrors(), 4);
    closeStores();
    EXPECT_EQ(storeSaveErrors(), 0);
}

}  // namespace
}  // namespace eng
