#pragma once
// IntegrationDailyRewards: credits a claimed daily reward (the event passes the day number) to the preference
// counter "MY_REWARD_KEY" and flushes the store at once, so a claimed reward survives a crash right after it.
// It listens to the daily claim event of RewardsTimer's single instance while it is enabled. The counter is
// not the coin balance; nothing else reads it. No fields, no statics.

#include "engine/core/Component.h"
#include "menus/RewardsTimer.h"

namespace prowl {

class IntegrationDailyRewards : public eng::Component {
public:
    void onEnable() override;
    void onDisable() override;

    // The claim handler: logs the reward's unit, then its amount, and adds the amount.
    void OnRewardClaimed(int day);

private:
    RewardsTimer::Token token_ = 0;
};

}  // namespace prowl
