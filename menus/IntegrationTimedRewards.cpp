#include "menus/IntegrationTimedRewards.h"

#include <string>

#include "engine/core/Ref.h"
#include "engine/log/Log.h"
#include "engine/store/Stores.h"
#include "level/Keys.h"

namespace prowl {

PROWL_COMPONENT(IntegrationTimedRewards) {
    r.method<&IntegrationTimedRewards::OnRewardClaimed>("OnRewardClaimed");
}

void IntegrationTimedRewards::onEnable() {
    // The handler holds a weak reference: a claim after this component is gone pays nothing.
    eng::Ref<IntegrationTimedRewards> self(this);
    token_ = RewardsTimer::instance().subscribeTimed([self](int index) {
        if (self)
            self->OnRewardClaimed(index);
    });
}

void IntegrationTimedRewards::onDisable() {
    RewardsTimer::instance().unsubscribeTimed(token_);
    token_ = 0;
}

void IntegrationTimedRewards::OnRewardClaimed(int index) {
    const Reward* r = RewardsTimer::instance().timedReward(index);
    if (!r) {
        eng::Log::error("IntegrationTimedRewards: no timed reward for index " + std::to_string(index));
        return;
    }
    eng::Log::info(r->unit);
    eng::Log::info(std::to_string(r->reward));
    auto& prefs = eng::prefs();
    prefs.setInt(keys::MyRewardKey, prefs.getInt(keys::MyRewardKey) + r->reward);
    prefs.save();
}

} // namespace prowl
