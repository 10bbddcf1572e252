#include "menus/IntegrationTimedRewards.h"

#include <string>

#include "engine/core/FieldTypes.h"
#include "engine/core/Ref.h"

namespace prowl {

PROWL_COMPONENT(IntegrationTimedRewards) { r.method<&IntegrationTimedRewards::OnRewardClaimed>("OnRewardClaimed"); }

void IntegrationTimedRewards::onEnable() {
    // The handler holds a weak reference: a claim after this component is gone pays nothing.
    eng::Ref<IntegrationTimedRewards> self(this);
    token_ = RewardsTimer::instance().subscribeTimed([self](int index) {
        if (self) self->OnRewardClaimed(index);
    });
}

void IntegrationTimedRewards::onDisable() {
    RewardsTimer::instance().unsubscribeTimed(token_);
    token_ = 0;
}

void IntegrationTimedRewards::OnRewardClaimed(int index) {
    creditClaimedReward(RewardsTimer::instance().timedReward(index),
                        "IntegrationTimedRewards: no timed reward for index " + std::to_string(index));
}

}  // namespace prowl
