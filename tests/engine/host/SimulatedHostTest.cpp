/*
 * Drives a SimulatedHost by hand: a test sets the clock through update, which takes an absolute
 * time, makes calls by method name, and drains the answers with takeMessages, which leaves the
 * queue empty. Due times follow from the clock at the moment of the call, so no test waits for
 * real time. The last test swaps the process-wide host and puts the default back for whatever runs
 * next.
 */
#include "engine/host/HostActivity.h"

#include <gtest/gtest.h>

#include "engine/log/Log.h"

namespace eng {
namespace {

using Messages = std::vector<HostMessage>;

TEST(SimulatedHostTest, VideoAnswersAfterTheDelayAndNotBefore) {
    SimulatedHost host(SimulatedHost::Config{.videoDelay = 2.0});
    host.update(10.0);
    host.call("GameVideo1", {"revive"});
    host.update(10.5);
    host.call("GameVideo1", {"double"});

    // The first video is due at 10 + 2 = 12, the second at 10.5 + 2 = 12.5, so at 11.99 both still
    // wait.
    host.update(11.99);
    EXPECT_EQ(host.takeMessages(), Messages{});
    EXPECT_EQ(host.pendingVideos(), 2);

    // The due time itself counts as reached, while the second video needs the later update.
    host.update(12.0);
    EXPECT_EQ(host.takeMessages(), (Messages{{"AdSuccessCallBack", "revive"}}));
    host.update(30.0);
    EXPECT_EQ(host.takeMessages(), (Messages{{"AdSuccessCallBack", "double"}}));
    EXPECT_EQ(host.takeMessages(), Messages{});
    EXPECT_EQ(host.pendingVideos(), 0);
}

TEST(SimulatedHostTest, VideosThatDoNotCompleteNeverAnswer) {
    SimulatedHost host(SimulatedHost::Config{.videoDelay = 1.0, .videosComplete = false});
    host.call("GameVideo1", {"revive"});
    host.update(5.0);
    EXPECT_EQ(host.takeMessages(), Messages{});
    EXPECT_EQ(host.pendingVideos(), 0);
}

TEST(SimulatedHostTest, VersionAnswersWithTheConfiguredChannelAtOnce) {
    SimulatedHost host;
    host.call("Version", {});
    // The first answer keeps "Other" although it is taken after this change: the channel is read
    // when the call is made, not when messages are drained.
    host.setConfig(SimulatedHost::Config{.channel = "Vivo"});
    host.call("Version", {});
    EXPECT_EQ(host.takeMessages(), (Messages{{"SetVersion", "Other"}, {"SetVersion", "Vivo"}}));
}

TEST(SimulatedHostTest, RecordsAndLogsEveryCallAndWarnsAboutUnknownOnes) {
    SimulatedHost host;
    LogCapture log;
    host.update(3.0);
    host.call("KeFu", {});
    host.call("ChaPing", {"1", "pause"});
    host.call("Fly", {"x"});

    ASSERT_EQ(host.calls().size(), 3u);
    EXPECT_EQ(host.calls()[1].method, "ChaPing");
    EXPECT_EQ(host.calls()[1].args, (std::vector<std::string>{"1", "pause"}));
    EXPECT_EQ(host.calls()[1].time, 3.0);
    // An unknown method is still recorded and logged like the others; the warning comes after its
    // own call line.
    EXPECT_EQ(log.lines(), (std::vector<LogLine>{
                               {LogLevel::Info, "host: KeFu()"},
                               {LogLevel::Info, "host: ChaPing(1, pause)"},
                               {LogLevel::Info, "host: Fly(x)"},
                               {LogLevel::Warning, "host: unknown method Fly"},
                           }));
    EXPECT_EQ(host.takeMessages(), Messages{});
}

TEST(SimulatedHostTest, ManualVideosWaitForTheOverlay) {
    SimulatedHost host(SimulatedHost::Config{.manualVideos = true});
    std::vector<std::string> overlays;
    host.onOverlay = [&](const std::string& method) { overlays.push_back(method); };
    for (const char* method : {"ChaPing", "BtnChaPing", "KeFu", "MoreGame", "YinSiXieYi", "LJOPPO"}) {
        host.call(method, {});
    }
    host.call("GameVideo1", {"a"});
    host.call("GameVideo1", {"b"});
    EXPECT_EQ(overlays, (std::vector<std::string>{"ChaPing", "BtnChaPing", "GameVideo1", "GameVideo1"}));

    // With manual videos the clock never answers, however far it runs.
    host.update(1000.0);
    EXPECT_EQ(host.takeMessages(), Messages{});
    // Videos are found by their argument, not by age: "b" can finish though "a" was asked for
    // first. Cancelling sends no message.
    host.cancelVideo("a");
    host.completeVideo("b");
    LogCapture log;
    host.completeVideo("a");  // already cancelled
    EXPECT_EQ(host.takeMessages(), (Messages{{"AdSuccessCallBack", "b"}}));
    EXPECT_EQ(host.pendingVideos(), 0);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "no pending video a"));
}

TEST(SimulatedHostTest, ProcessWideHostDefaultsToASimulatedOne) {
    setHost(nullptr);
    auto* simulated = dynamic_cast<SimulatedHost*>(&host());
    ASSERT_NE(simulated, nullptr);
    EXPECT_EQ(simulated->config().channel, "Other");

    auto replacement = std::make_unique<SimulatedHost>(SimulatedHost::Config{.channel = "Mi"});
    // Taken before the move, which leaves the unique_ptr empty.
    HostActivity* raw = replacement.get();
    setHost(std::move(replacement));
    EXPECT_EQ(&host(), raw);
    host().call("Version", {});
    EXPECT_EQ(host().takeMessages(), (Messages{{"SetVersion", "Mi"}}));
    // Drops the "Mi" host so that later tests start from the default again.
    setHost(nullptr);
}

}  // namespace
}  // namespace eng
