/*
 * Checks claims made through the shared RewardsTimer and the components that turn them into money.
 * A claim succeeds or fails in the timer alone; the balance under MyRewardKey changes only while
 * an enabled integration component is listening. The tests therefore set intervals and reward
 * lists on the singleton, add the component, step once so that it starts listening, and then
 * compare the claim's result with the stored balance.
 */
#include <filesystem>

#include "engine/store/Stores.h"
#include "level/Keys.h"
#include "menus/IntegrationDailyRewards.h"
#include "menus/IntegrationTimedRewards.h"
#include "menus/RewardsTimer.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

// Prefs kept in a real file, so a test can see whether a claim reached the disk at once.
struct FilePrefs {
    std::filesystem::path dir;
    FilePrefs() {
        dir = std::filesystem::temp_directory_path() /
              ("prowl_rewards_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes what an earlier run may have left, so the store starts without a file.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        eng::setPrefs(std::make_unique<eng::PrefsStore>(dir / "prefs.json"));
    }
    ~FilePrefs() {
        // The file-backed store is replaced before its directory is deleted.
        eng::setPrefs(nullptr);
        std::filesystem::remove_all(dir);
    }
};

TEST(RewardsTest, TimedClaimIsCreditedLoggedAndFlushedWhileTheGlueIsEnabled) {
    eng::test::TestWorld tw;
    FilePrefs files;
    auto& rewards = RewardsTimer::instance();
    rewards.timedInterval = 10.f;
    rewards.timedRewards = {{"gems", 5}, {"coins", 300}};
    eng::prefs().setInt(keys::MyRewardKey, 7);
    auto& glue = tw.object("Rewards").addComponent<IntegrationTimedRewards>();
    tw.step();

    EXPECT_FALSE(rewards.claimTimed(1));  // the timer has not run out
    tw.stepSeconds(10.f);
    int writes = eng::prefs().writesToDisk();
    // Index 1 is the coins entry: 7 already stored plus 300 gives 307, and the claim itself causes
    // exactly one disk write.
    ASSERT_TRUE(rewards.claimTimed(1));
    EXPECT_EQ(eng::prefs().getInt(keys::MyRewardKey), 307);
    EXPECT_EQ(eng::prefs().writesToDisk(), writes + 1);
    EXPECT_FALSE(eng::prefs().dirty());
    auto texts = tw.log().texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "coins");
    EXPECT_EQ(texts.back(), "300");

    // Each claim starts the timer again; a bad index pays nothing.
    EXPECT_FALSE(rewards.claimTimed(0));
    tw.stepSeconds(10.f);
    // The refused index does not restart the timer, since the claim two lines down succeeds
    // without another wait.
    EXPECT_FALSE(rewards.claimTimed(2));
    glue.setEnabled(false);
    // With the component disabled the claim still goes through, but nobody credits it and the
    // balance stays at 307.
    EXPECT_TRUE(rewards.claimTimed(0));
    EXPECT_EQ(eng::prefs().getInt(keys::MyRewardKey), 307);
}

TEST(RewardsTest, DailyClaimPaysTodaysRewardOncePerDay) {
    eng::test::TestWorld tw;
    auto& rewards = RewardsTimer::instance();
    int day = 20000;
    // The source captures day by reference, so incrementing the variable moves the timer to the
    // next day.
    rewards.setDaySource([&] { return day; });
    rewards.dailyRewards = {{"day0", 10}, {"day1", 20}, {"day2", 30}};
    tw.object("Rewards").addComponent<IntegrationDailyRewards>();
    tw.step();

    EXPECT_FALSE(rewards.claimDaily(day + 1));
    ASSERT_TRUE(rewards.claimDaily(day));  // 20000 % 3 == 2
    EXPECT_EQ(eng::prefs().getInt(keys::MyRewardKey), 30);
    EXPECT_TRUE(tw.log().contains("day2"));
    EXPECT_FALSE(rewards.claimDaily(day));
    ++day;
    // 20001 % 3 == 0, so the list wraps round to day0 and its 10.
    ASSERT_TRUE(rewards.claimDaily(day));
    EXPECT_EQ(eng::prefs().getInt(keys::MyRewardKey), 30 + 10);
}

TEST(RewardsTest, DestroyedGlueStopsListening) {
    eng::test::TestWorld tw;
    auto& rewards = RewardsTimer::instance();
    // With no interval a claim is possible at once, which leaves the missing listener as the
    // reason that nothing is paid.
    rewards.timedInterval = 0.f;
    auto& obj = tw.object("Rewards");
    obj.addComponent<IntegrationTimedRewards>();
    tw.step();
    eng::destroy(&obj);
    tw.step();
    EXPECT_TRUE(rewards.claimTimed(0));
    EXPECT_EQ(eng::prefs().getInt(keys::MyRewardKey), 0);
}

}  // namespace
}  // namespace prowl
