#pragma once
// RewardsPanel: the main menu's rewards panel. Its buttons claim the timed reward
// (ClaimTimed with the reward's index) and today's daily reward (ClaimDaily) from the
// RewardsTimer package; the glue components (IntegrationTimedRewards, IntegrationDailyRewards)
// credit what is claimed. While the panel shows, its texts say whether each reward is ready
// (or how long the timed one still takes) and the total claimed so far ("MY_REWARD_KEY").
// Every display reference is optional. No statics.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/UI.h"

namespace prowl {

class RewardsPanel : public eng::Component {
public:
    eng::Ref<eng::Text> timedText;
    eng::Ref<eng::Text> dailyText;
    eng::Ref<eng::Text> totalText;

    void update() override;

    // Claims the timed reward `index` when the timer allows it; nothing happens otherwise.
    void ClaimTimed(int index);
    // Claims today's daily reward when it has not been claimed today.
    void ClaimDaily();
};

}  // namespace prowl
