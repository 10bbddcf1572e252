/*
 * Keeps one shared timer-and-calendar state and gates reward claims on it. A claim is checked,
 * recorded, and only then announced to the subscribers, whose handlers can pass the record to
 * creditClaimedReward. The timed wait lives in memory, while the last daily claim is read from the
 * preference store.
 */
#include "menus/RewardsTimer.h"

#include "engine/log/Log.h"
#include "engine/store/Stores.h"
#include "level/Keys.h"

#include <algorithm>
#include <chrono>

#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/store/Stores.h"

namespace prowl {

PROWL_STATICS_RESET(RewardsTimer, { RewardsTimer::instance().reset(); });

namespace {
// Days since the epoch never reach this; it marks "never claimed".
constexpr int kNeverClaimed = -1;
}  // namespace

RewardsTimer& RewardsTimer::instance() {
    static RewardsTimer single = [] {
        RewardsTimer t;
        t.timerStart_ = now();
        return t;
    }();
    return single;
}

void RewardsTimer::reset() {
    *this = RewardsTimer();
    // The assignment drops tables, handlers and day source and sets the start to 0, so the wait
    // must be started again here.
    timerStart_ = now();
}

double RewardsTimer::now() {
    // Before any world exists (static start-up) the clock reads 0.
    eng::World* w = eng::World::current();
    return w ? w->time().unscaledTime : 0.0;
}

int RewardsTimer::systemDay() {
    using namespace std::chrono;
    return static_cast<int>(floor<days>(system_clock::now()).time_since_epoch().count());
}

RewardsTimer::Token RewardsTimer::subscribeTimed(Handler h) {
    timedSubs_.push_back({nextToken_, std::move(h)});
    // Both events draw tokens from one counter, so a token number is not shared between the timed
    // and the daily list.
    return nextToken_++;
}

void RewardsTimer::unsubscribeTimed(Token t) {
    std::erase_if(timedSubs_, [t](const Subscriber& s) { return s.token == t; });
}

RewardsTimer::Token RewardsTimer::subscribeDaily(Handler h) {
    dailySubs_.push_back({nextToken_, std::move(h)});
    return nextToken_++;
}

void RewardsTimer::unsubscribeDaily(Token t) {
    std::erase_if(dailySubs_, [t](const Subscriber& s) { return s.token == t; });
}

void RewardsTimer::fire(const std::vector<Subscriber>& subs, int value) {
    // A copy: handlers may subscribe or unsubscribe while the event runs.
    std::vector<Subscriber> copy = subs;
    // Walking the copy also means that a handler removed during the event is still called this
    // time.
    for (const Subscriber& s : copy)
        if (s.handler) s.handler(value);
}

const Reward* RewardsTimer::timedReward(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= timedRewards.size()) return nullptr;
    return &timedRewards[static_cast<size_t>(index)];
}

bool RewardsTimer::timedReady() const { return timedSecondsLeft() <= 0.f; }

float RewardsTimer::timedSecondsLeft() const {
    // With a start at 100, an interval of 600 and a clock at 250, 450 seconds are left.
    double left = timerStart_ + timedInterval - now();
    return left > 0 ? static_cast<float>(left) : 0.f;
}

bool RewardsTimer::claimTimed(int index) {
    if (!timedReady() || !timedReward(index)) return false;
    // Restarted before the event fires, so with a positive interval a handler that claims again is
    // refused.
    timerStart_ = now();
    fire(timedSubs_, index);
    return true;
}

int RewardsTimer::today() const { return daySource_ ? daySource_() : systemDay(); }

const Reward* RewardsTimer::dailyReward(int day) const {
    if (dailyRewards.empty()) return nullptr;
    int n = static_cast<int>(dailyRewards.size());
    // The second modulo keeps negative days inside the table: for day -1 and 3 rewards, -1 % 3 is
    // -1, plus 3 is 2, so entry 2 is used.
    int i = ((day % n) + n) % n;
    return &dailyRewards[static_cast<size_t>(i)];
}

bool RewardsTimer::dailyReady() const { return eng::prefs().getInt(kLastDailyKey, kNeverClaimed) != today(); }

bool RewardsTimer::claimDaily(int day) {
    if (day != today() || !dailyReady() || !dailyReward(day)) return false;
    // Recorded before the event, so a handler that claims the same day again is turned away by
    // dailyReady.
    eng::prefs().setInt(kLastDailyKey, day);
    fire(dailySubs_, day);
    return true;
}

void RewardsTimer::setDaySource(std::function<int()> source) { daySource_ = std::move(source); }

void creditClaimedReward(const Reward* r, const std::string& missing) {
    if (!r) {
        eng::Log::error(missing);
        return;
    }
    eng::Log::info(r->unit);
    eng::Log::info(std::to_string(r->reward));
    auto& prefs = eng::prefs();
    prefs.setInt(keys::MyRewardKey, prefs.getInt(keys::MyRewardKey) + r->reward);
    prefs.save();
}

}  // namespace prowl
