#pragma once
// Bobs a prop back and forth along its own axes: it moves by the move vector per
// second for `duration` seconds, then the vector flips and it comes back, forever.

#include "engine/core/Component.h"

namespace prowl {

class UpDownObjectC : public eng::Component {
public:
    float moveX = 0;
    float moveY = 5;
    float moveZ = 0;
    float wait = 0;  // seconds spent going the current way
    float duration = 1;

    void update() override;
};

}  // namespace prowl
