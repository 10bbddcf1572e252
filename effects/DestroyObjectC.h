#pragma once
// Removes its object a fixed time after it starts (effects, debris, popups).

#include "engine/core/Component.h"

namespace prowl {

class DestroyObjectC : public eng::Component {
public:
    float duration = 1.5f;

    void start() override;
};

}  // namespace prowl
