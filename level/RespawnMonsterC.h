#pragma once
// RespawnMonsterC: on short-lived objects. It removes its object `delay` + 5 s after it
// starts, and while it lives pays the meal reward: when eatgameplay::popshow is raised (the
// player finished eating prey) it shows "Exp 10" in a copy of `popup` (DamagePopupC), adds
// 25 coins and clears the flag, so one meal pays once however many of these exist.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace prowl {

class RespawnMonsterC : public eng::Component {
public:
    static constexpr float kRemovalExtra = 5;  // seconds after `delay` the object is removed
    static constexpr int kMealExp = 10;        // shown only; no experience is granted
    static constexpr int kMealCoins = 25;

    std::string pointName = "SpawnPoint";
    float delay = 3;
    float randomPoint = 10;
    eng::Ref<eng::GameObject> popup;

    void start() override;
    void update() override;
    // Button slot kept by the scenes; it does nothing.
    void popshow() {}

    eng::Routine lifetime();
};

}  // namespace prowl
