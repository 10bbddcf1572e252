#pragma once
// GainEXPC: gives a fixed amount of experience to the player when its object starts
// (pickups and quest rewards spawned into the level). The player's StatusC pays the
// coins and level score along with the experience.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace prowl {

class GainEXPC : public eng::Component {
public:
    int expGain = 20;
    eng::Ref<eng::GameObject> player;

    void start() override;
};

}  // namespace prowl
