#pragma once
// Spins a prop about its own Y axis at `angleYPerSecond` degrees per scaled second. The X and Z
// rates are kept as scene data but turn nothing; with every rate at its default of 0 the prop
// stands still.

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace prowl {

class Rotate : public eng::Component {
public:
    float angleXPerSecond = 0;
    float angleYPerSecond = 0;
    float angleZPerSecond = 140;

    void update() override;

private:
    eng::EulerCache turn_;  // this frame's turn, the same as the last one's at a steady frame time
};

}  // namespace prowl
