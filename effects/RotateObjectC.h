#pragma once
// Turns a prop steadily about its own axes, in degrees per second.

#include "engine/core/Component.h"

namespace prowl {

class RotateObjectC : public eng::Component {
public:
    float rotateX = 0;
    float rotateY = 5;
    float rotateZ = 0;

    void update() override;
};

}  // namespace prowl
