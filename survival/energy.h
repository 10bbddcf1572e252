#pragma once
// energy: an energy pickup's trigger volume. When the player's animal touches it the
// program-wide flag `fuel` is set (and logged); nothing else reads it yet.

#include "engine/core/Component.h"

namespace prowl {

class energy : public eng::Component {
public:
    static inline bool fuel = false;

    void start() override;
    void onTriggerEnter(eng::Collider& other) override;
};

}  // namespace prowl
