#pragma once
// RewardsTimer: the game's own small timed- and daily-rewards package.
//
// One process-wide instance (`RewardsTimer::instance()`) holds two reward tables and two
// claim events:
//   - timed rewards: a reward becomes claimable every `timedInterval` seconds of unscaled
//     time, counted from the package's first use (or reset) and again from each timed claim.
//     `claimTimed(index)` pays `timedRewards[index]`: it fires the timed claim event with the
//     index and restarts the timer. It refuses (false, no event) while the timer runs or for an
//     index outside the table.
//   - daily rewards: one per calendar day. `today()` is the day index from the day source
//     (days since 1970-01-01 in UTC by default; tests install their own with setDaySource).
//     `claimDaily(day)` accepts only today's index and only once per day; it fires the daily
//     claim event with the day. `dailyReward(day)` gives the reward of that day, the table
//     taken in turn (day modulo the table size). The last claimed day is kept in the
//     preference store under kLastDailyKey, so a restart does not pay the same day twice.
//
// Handlers take the index (timed) or the day (daily). Subscribing returns a token that
// unsubscribes the same handler; a handler may unsubscribe while an event is being fired.
// The package never pays anything itself: the game's glue components listen to the events
// and credit the rewards (IntegrationTimedRewards, IntegrationDailyRewards).
//
// Everything runs on the main thread; nothing is locked.

#include <functional>
#include <string>
#include <vector>

namespace prowl {

// One reward of either table: what it is and how much of it.
struct Reward;
// The reward glue's one credit step: logs the unit, then the amount, adds the amount to
// the preference counter "MY_REWARD_KEY" and flushes the store at once. A missing record
// logs `missing` as an error and credits nothing.
void creditClaimedReward(const Reward* r, const std::string& missing);

struct Reward {
    std::string unit;
    int reward = 0;
};

class RewardsTimer {
public:
    using Handler = std::function<void(int)>;
    using Token = int;

    static constexpr float kDefaultInterval = 600.f;
    static constexpr const char* kLastDailyKey = "RewardsTimer.lastDailyDay";

    static RewardsTimer& instance();

    // Designer configuration: the reward tables and the timed interval in seconds.
    std::vector<Reward> timedRewards{{"coins", 100}};
    std::vector<Reward> dailyRewards{{"coins", 200}};
    float timedInterval = kDefaultInterval;

    // --- events ---
    Token subscribeTimed(Handler h);
    void unsubscribeTimed(Token t);
    Token subscribeDaily(Handler h);
    void unsubscribeDaily(Token t);

    // --- timed rewards ---
    // Null for an index outside the table.
    const Reward* timedReward(int index) const;
    bool timedReady() const;
    // Seconds until the next timed reward; 0 when one is claimable.
    float timedSecondsLeft() const;
    bool claimTimed(int index);

    // --- daily rewards ---
    int today() const;
    // Null when the table is empty.
    const Reward* dailyReward(int day) const;
    bool dailyReady() const;
    bool claimDaily(int day);
    void setDaySource(std::function<int()> source);

    // Back to a fresh package (tables, interval, handlers, timer, day source). Tests only.
    void reset();

private:
    struct Subscriber {
        Token token;
        Handler handler;
    };
    static void fire(const std::vector<Subscriber>& subs, int value);
    static double now();
    static int systemDay();

    std::vector<Subscriber> timedSubs_;
    std::vector<Subscriber> dailySubs_;
    Token nextToken_ = 1;
    double timerStart_ = 0;
    std::function<int()> daySource_;
};

}  // namespace prowl
