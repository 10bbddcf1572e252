#pragma once
// NotEnoughView: sits on a short "not enough coins" style notice; the notice removes
// itself one second after it appears.

#include "engine/core/Component.h"

namespace prowl {

class NotEnoughView : public eng::Component {
public:
    static constexpr float kLifetime = 1.f;

    void start() override;
};

}  // namespace prowl
