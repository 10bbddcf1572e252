/*
 * Exercises a store of whole-number balances per currency through its public calls and the JSON it
 * leaves on disk. Changes made with add are gathered until endOfFrame or save, then checked by
 * counting writes or by opening another store on the same path. The starting balance given to the
 * constructor stands in when no usable file exists, so the tests vary it to tell a loaded balance
 * from a fallback one.
 */
#include "engine/store/FundsStore.h"

#include <limits>

#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "tests/engine/store/TempDir.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

class FundsStoreTest : public ::testing::Test {
protected:
    TempDir dir;
    // Built from dir, so dir has to stay declared above it: members initialise in declaration
    // order.
    fs::path file = dir / "funds.json";
};

TEST_F(FundsStoreTest, FreshInstallStartsWithTheStartingCoinsAndWritesNothing) {
    FundsStore funds(file, 300);
    EXPECT_EQ(funds.balance(), 300);
    EXPECT_EQ(funds.balance("coins"), 300);
    // The starting amount goes to coins alone; a currency never touched reads as zero.
    EXPECT_EQ(funds.balance("gems"), 0);
    funds.endOfFrame();
    EXPECT_EQ(funds.writesToDisk(), 0);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(FundsStoreTest, AddAndSubtractPersistAndTheStartingBalanceIsThenIgnored) {
    {
        FundsStore funds(file, 100);
        funds.add("coins", 50);
        funds.add("coins", -130);
        funds.add("gems", 4);
        EXPECT_EQ(funds.balance(), 20);
        funds.endOfFrame();
        EXPECT_EQ(funds.writesToDisk(), 1);
    }
    EXPECT_EQ(json::parse(readText(file)),
              json::parse(R"({"version":1,"generation":1,"balances":{"coins":20,"gems":4}})"));

    // 999 differs from the saved 20, so a store that ignored the file would show at once.
    FundsStore again(file, 999);
    EXPECT_EQ(again.balance(), 20);
    EXPECT_EQ(again.balance("gems"), 4);
}

// Credits pin at the top instead of wrapping and never lower a balance; debits stop at zero.
TEST_F(FundsStoreTest, CreditsSaturateAndDebitsStopAtZero) {
    struct Case {
        int start;
        int amount;
        int expected;
    };
    // The limit applies to the sum, not to the start: -50 + 10 is -40, which becomes 0, while
    // raising the start to 0 first would give 10.
    const std::vector<Case> cases = {
        {kMax - 1, 10, kMax}, {kMax, kMax, kMax}, {100, kMax, kMax}, {0, -5, 0},
        {30, -130, 0},        {kMax, kMin, 0},    {-50, 10, 0},      {-50, -10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.amount));
        FundsStore funds(fs::path(), c.start);
        funds.add("coins", c.amount);
        EXPECT_EQ(funds.balance(), c.expected);
    }
}

TEST_F(FundsStoreTest, OnlyRealChangesAreWritten) {
    // Starting at the top makes a credit of 5 a valid request that changes nothing.
    FundsStore funds(file, kMax);
    funds.add("coins", 0);
    funds.add("coins", 5);  // already at the top
    funds.add("gems", 0);   // does not create the currency
    funds.endOfFrame();
    EXPECT_EQ(funds.writesToDisk(), 0);

    funds.add("coins", -1);
    funds.add("coins", -1);
    funds.endOfFrame();
    funds.endOfFrame();
    EXPECT_EQ(funds.writesToDisk(), 1);
    EXPECT_EQ(FundsStore(file).balance(), kMax - 2);
}

TEST_F(FundsStoreTest, DamagedFilesFallBackToTheStartingBalance) {
    // 3000000000 lies beyond an int's 2147483647 and 12.5 has a fraction; both condemn the file
    // instead of being clamped or rounded.
    const std::vector<std::string> contents = {
        "\xff\xfe not json",
        R"({"balances": 5})",
        R"({"version":1})",
        R"({"version":1,"balances":{"coins":"lots"}})",
        R"({"version":1,"balances":{"coins":12.5}})",
        R"({"version":1,"balances":{"coins":3000000000}})",
        R"({"version":1,"balances":{"coins":-3000000000}})",
        R"("coins")",
    };
    for (const std::string& content : contents) {
        SCOPED_TRACE(content);
        TempDir scratch;
        const fs::path path = scratch / "funds.json";
        writeText(path, content);
        LogCapture log;

        FundsStore funds(path, 75);

        EXPECT_EQ(funds.balance(), 75);
        EXPECT_EQ(readText(scratch / "funds.json.corrupt"), content);
        EXPECT_TRUE(log.contains(LogLevel::Warning, path.string()));
        // No add came before this, yet the fallback must reach the disk: reopening with a start of
        // 0 still has to give 75.
        funds.save();
        EXPECT_EQ(FundsStore(path, 0).balance(), 75);
    }
}

}  // namespace
}  // namespace eng
