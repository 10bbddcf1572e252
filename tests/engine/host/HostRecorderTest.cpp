#include "engine/host/HostRecorder.h"

#include <sstream>

#include <gtest/gtest.h>

namespace eng {
namespace {

// Calls pass on and are counted, answers pass back in order after the host's own update, and
// each is one JSON line with the stamp; staged messages go the same way, marked.
TEST(HostRecorderTest, PassesEverythingOnAndLogsEachCallAndAnswer) {
    auto simulated = std::make_unique<SimulatedHost>(SimulatedHost::Config{.videoDelay = 1.0, .channel = "Oppo"});
    SimulatedHost& inner = *simulated;
    HostRecorder recorder(std::move(simulated));
    std::ostringstream log;
    int64_t frame = 3;
    recorder.setSink(&log, [&] { return std::pair<int64_t, double>{frame, 0.5}; });

    recorder.call("Version", {});
    recorder.call("GameVideo1", {"1"});
    recorder.call("GameVideo1", {"1"});
    recorder.deliver({"AdSuccessCallBack", "x"});
    frame = 4;
    recorder.update(0.5);
    EXPECT_EQ(recorder.takeMessages(), (std::vector<HostMessage>{{"AdSuccessCallBack", "x"}, {"SetVersion", "Oppo"}}));
    EXPECT_EQ(inner.calls().size(), 3u);
    EXPECT_EQ(recorder.callCounts(), (std::map<std::string, int>{{"GameVideo1", 2}, {"Version", 1}}));
    EXPECT_EQ(log.str(), R"({"args":[],"call":"Version","frame":3,"time":0.5}
{"args":["1"],"call":"GameVideo1","frame":3,"time":0.5}
{"args":["1"],"call":"GameVideo1","frame":3,"time":0.5}
{"answer":"AdSuccessCallBack","argument":"x","frame":3,"staged":true,"time":0.5}
{"answer":"SetVersion","argument":"Oppo","frame":4,"time":0.5}
)");
}

}  // namespace
}  // namespace eng
