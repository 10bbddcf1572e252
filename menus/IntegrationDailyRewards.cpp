#include "menus/IntegrationDailyRewards.h"

#include <string>

#include "engine/core/FieldTypes.h"
#include "engine/core/Ref.h"

namespace prowl {

PROWL_COMPONENT(IntegrationDailyRewards) { r.method<&IntegrationDailyRewards::OnRewardClaimed>("OnRewardClaimed"); }

void IntegrationDailyRewards::onEnable() {
    // The handler holds a weak reference: a claim after this component is gone pays nothing.
    eng::Ref<IntegrationDailyRewards> self(this);
    token_ = RewardsTimer::instance().subscribeDaily([self](int day) {
        if (self) self->OnRewardClaimed(day);
    });
}

void IntegrationDailyRewards::onDisable() {
    RewardsTimer::instance().unsubscribeDaily(token_);
    token_ = 0;
}

void IntegrationDailyRewards::OnRewardClaimed(int day) {
    creditClaimedReward(RewardsTimer::instance().dailyReward(day),
                        "IntegrationDailyRewards: no daily reward for day " + std::to_string(day));
}

}  // namespace prowl
