#include "menus/IntegrationDailyRewards.h"

#include <string>

#include "engine/core/Ref.h"
#include "engine/log/Log.h"
#include "engine/store/Stores.h"
#include "level/Keys.h"

namespace prowl {

PROWL_COMPONENT(IntegrationDailyRewards) {
    r.method<&IntegrationDailyRewards::OnRewardClaimed>("OnRewardClaimed");
}

void IntegrationDailyRewards::onEnable() {
    // The handler holds a weak reference: a claim after this component is gone pays nothing.
    eng::Ref<IntegrationDailyRewards> self(this);
    token_ = RewardsTimer::instance().subscribeDaily([self](int day) {
        if (self)
            self->OnRewardClaimed(day);
    });
}

void IntegrationDailyRewards::onDisable() {
    RewardsTimer::instance().unsubscribeDaily(token_);
    token_ = 0;
}

void IntegrationDailyRewards::OnRewardClaimed(int day) {
    const Reward* r = RewardsTimer::instance().dailyReward(day);
    if (!r) {
        eng::Log::error("IntegrationDailyRewards: no daily reward for day " + std::to_string(day));
        return;
    }
    eng::Log::info(r->unit);
    eng::Log::info(std::to_string(r->reward));
    auto& prefs = eng::prefs();
    prefs.setInt(keys::MyRewardKey, prefs.getInt(keys::MyRewardKey) + r->reward);
    prefs.save();
}

} // namespace prowl
