/*
 * Polls the shared RewardsTimer every frame and writes its state into the texts, while the claim
 * methods pass straight through to the same instance. The panel keeps no reward state, so a claim
 * shows up at the next update.
 */
#include "menus/RewardsPanel.h"

#include <string>

#include "engine/core/FieldTypes.h"
#include "engine/store/Stores.h"
#include "level/Keys.h"
#include "menus/RewardsTimer.h"

namespace prowl {

PROWL_COMPONENT(RewardsPanel) {
    r.field<&RewardsPanel::timedText>("timedText");
    r.field<&RewardsPanel::dailyText>("dailyText");
    r.field<&RewardsPanel::totalText>("totalText");
    r.method<&RewardsPanel::ClaimTimed>("ClaimTimed");
    r.method<&RewardsPanel::ClaimDaily>("ClaimDaily");
}

namespace {

std::string describe(const Reward* r) { return r ? std::to_string(r->reward) + " " + r->unit : "nothing"; }

// Whole seconds as m:ss.
std::string clock(float seconds) {
    // Rounds up, so a running timer does not read 0:00 too early: 59.2 becomes 60 and shows as
    // 1:00, and 0.4 shows as 0:01.
    const int s = static_cast<int>(seconds + 0.999f);
    const int rest = s % 60;
    return std::to_string(s / 60) + (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

void show(const eng::Ref<eng::Text>& t, std::string text) {
    if (eng::Text* x = t.get()) x->text = std::move(text);
}

}  // namespace

void RewardsPanel::update() {
    const RewardsTimer& rt = RewardsTimer::instance();
    // The text describes entry 0 of the table, whichever index a button passes to ClaimTimed.
    show(timedText, rt.timedReady() ? "Timed reward ready: " + describe(rt.timedReward(0))
                                    : "Next timed reward in " + clock(rt.timedSecondsLeft()));
    show(dailyText, rt.dailyReady() ? "Daily reward ready: " + describe(rt.dailyReward(rt.today()))
                                    : "Daily reward claimed. Come back tomorrow!");
    show(totalText, "Rewards claimed: " + std::to_string(eng::prefs().getInt(keys::MyRewardKey)));
}

void RewardsPanel::ClaimTimed(int index) { RewardsTimer::instance().claimTimed(index); }

void RewardsPanel::ClaimDaily() {
    RewardsTimer& rt = RewardsTimer::instance();
    // The day is read at the moment of the press, so the claim matches the timer's current day.
    rt.claimDaily(rt.today());
}

}  // namespace prowl
