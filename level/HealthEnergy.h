#pragma once
// HealthEnergy: the level HUD's health and energy bars with "current/maximum" texts.
// One second after it starts it binds to the player's StatusC (the designer's
// targetPlayer, else the object tagged "Player"); from then on the bars ease toward
// the status every frame while the texts show the values at once; once the animal is dead
// the bars show its 0 at once. Every display reference is optional.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/UI.h"

namespace prowl {

class StatusC;

class HealthEnergy : public eng::Component {
public:
    static constexpr float kBindDelay = 1.f;
    static constexpr float kEaseRate = 1.5f;  // share of the remaining gap per second

    eng::Ref<eng::GameObject> targetPlayer;
    eng::Ref<eng::Image> healthSlider;
    eng::Ref<eng::Image> energySlider;
    eng::Ref<eng::Text> hpText;
    eng::Ref<eng::Text> mpText;
    eng::Ref<StatusC> statusC;
    int _maxHealth = 0;
    int _maxEnergy = 0;
    float _health = 0;
    float _energy = 0;

    void start() override;
    void update() override;

    eng::Routine bindPlayer();
};

}  // namespace prowl
