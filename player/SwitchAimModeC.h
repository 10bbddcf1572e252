#pragma once
// SwitchAimModeC: on the player's animal; the hardware key "p" (engine keyboard, not the
// touch layer) toggles AttackTriggerC between normal and ray aiming and sets the orbit
// camera (ARPGcameraC on the attack component's Maincam) to the matching target, height
// and lock.

#include "engine/core/Component.h"

namespace prowl {

class SwitchAimModeC : public eng::Component {
public:
    float targetHeightNormal = 1.6f;
    float targetHeightRayCast = 1.2f;

    void update() override;
    void SwitchMode();
};

}  // namespace prowl
