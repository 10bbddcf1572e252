#pragma once
// Stands between the game and a host activity: passes every call on and every answer back,
// counts the calls by method and, given a sink, writes each call and answer as a JSON line:
//
//   {"frame":12,"time":0.2,"call":"GameVideo1","args":["1"]}
//   {"frame":133,"time":2.2,"answer":"AdSuccessCallBack","argument":"1"}
//
// Messages handed to deliver() (a test bench staging what a host could send) reach the game
// at the next drain like the host's own answers, and are logged with "staged":true.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/host/HostActivity.h"

namespace eng {

class HostRecorder : public HostActivity {
public:
    // The frame number and unscaled time each logged line carries.
    using Stamp = std::function<std::pair<int64_t, double>()>;

    explicit HostRecorder(std::unique_ptr<HostActivity> inner);

    // Null stops the log; the stream must outlive the recorder or the next setSink.
    void setSink(std::ostream* out, Stamp stamp);

    void call(const std::string& method, const std::vector<std::string>& args) override;
    void update(double unscaledTime) override;

    // Posts a message as if the host had sent it.
    void deliver(HostMessage message);

    HostActivity& inner() { return *inner_; }
    const std::map<std::string, int>& callCounts() const { return counts_; }

private:
    void logAnswer(const HostMessage& m, bool staged);

    std::unique_ptr<HostActivity> inner_;
    std::ostream* out_ = nullptr;
    Stamp stamp_;
    std::map<std::string, int> counts_;
};

}  // namespace eng
