#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// A message from the host to the game, addressed to the scene object "AndroidObj".
struct HostMessage {
    std::string method;
    std::string argument;

    bool operator==(const HostMessage&) const = default;
};

// The component of "AndroidObj" that takes the host's messages. The engine delivers a
// message only when a component there accepts its method name, and then only to that
// component's method: the host reaches the callbacks the bridge lists and no other by-name
// method of the object. Anything else is logged and dropped.
class HostReceiver {
public:
    virtual ~HostReceiver();
    virtual bool acceptsHostMessage(std::string_view method) const = 0;
};

// The bridge to the Android activity that hosts the game on phones. The game
// calls into it by method name (ads, rating, exit, ...); the host answers
// later by posting messages, which the engine drains once per frame with
// takeMessages() and delivers to "AndroidObj".
class HostActivity {
public:
    virtual ~HostActivity();

    virtual void call(const std::string& method, const std::vector<std::string>& args) = 0;
    // Called once per frame with the unscaled game time, for hosts that answer later.
    virtual void update(double /*unscaledTime*/) {}

    // Returns and clears what the host posted so far.
    std::vector<HostMessage> takeMessages();

protected:
    void post(HostMessage message);

private:
    std::vector<HostMessage> messages_;
};

// The process-wide host; a SimulatedHost with the default config until set.
// nullptr goes back to that default on next use.
HostActivity& host();
void setHost(std::unique_ptr<HostActivity> activity);
// Puts another host in place and hands the current one back (null when none was made).
std::unique_ptr<HostActivity> exchangeHost(std::unique_ptr<HostActivity> activity);

}  // namespace eng

// The desktop and test stand-in, so code that names only this header gets it too.
#include "engine/host/SimulatedHost.h"
