/*
 * Queues host messages in the base class and owns the one process-wide host, filling an empty slot
 * with a SimulatedHost on the next host() call.
 */
#include "engine/host/HostActivity.h"

namespace eng {

HostActivity::~HostActivity() = default;

HostReceiver::~HostReceiver() = default;

std::vector<HostMessage> HostActivity::takeMessages() {
    std::vector<HostMessage> out;
    out.swap(messages_);
    return out;
}

void HostActivity::post(HostMessage message) { messages_.push_back(std::move(message)); }

namespace {

std::unique_ptr<HostActivity>& hostSlot() {
    static std::unique_ptr<HostActivity> activity;
    return activity;
}

}  // namespace

HostActivity& host() {
    auto& slot = hostSlot();
    if (!slot) {
        slot = std::make_unique<SimulatedHost>();
    }
    return *slot;
}

// The old host is destroyed here, so references from an earlier host() call end with it.
void setHost(std::unique_ptr<HostActivity> activity) { hostSlot() = std::move(activity); }

std::unique_ptr<HostActivity> exchangeHost(std::unique_ptr<HostActivity> activity) {
    std::swap(hostSlot(), activity);
    return activity;
}

}  // namespace eng
