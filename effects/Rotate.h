#pragma once
// Spins a prop about its own Y axis. The X and Z rates are scene data that never
// turned anything, so a Rotate left at its defaults stands still.

#include "engine/core/Component.h"

namespace prowl {

class Rotate : public eng::Component {
public:
    float angleXPerSecond = 0;
    float angleYPerSecond = 0;
    float angleZPerSecond = 140;

    void update() override;
};

}  // namespace prowl
