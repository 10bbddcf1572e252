#pragma once
// Turns a prop steadily about its own axes, in degrees per second.

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace prowl {

class RotateObjectC : public eng::Component {
public:
    float rotateX = 0;
    float rotateY = 5;
    float rotateZ = 0;

    void update() override;

private:
    eng::EulerCache turn_;  // this frame's turn, the same as the last one's at a steady frame time
};

}  // namespace prowl
