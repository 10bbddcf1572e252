#pragma once
// Pick: the pick-up touch button, hold to fill. Every press and every release on the
// control flips the program-wide flag `PickAnimal` (the cameras focus on the prey's body
// while it is set); while set the radial gauge `im` fills by 0.03 a frame, and once it
// passes 0.9 the flag flips back and the gauge empties. A release after a completed hold
// sets the flag again and a new fill starts.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/UI.h"

namespace prowl {

class Pick : public eng::Component {
public:
    static constexpr float kFillPerFrame = 0.03f;
    static constexpr float kThreshold = 0.9f;

    static inline bool PickAnimal = false;

    eng::Ref<eng::Image> im;

    void update() override;
    void onPointerDown() override;
    void onPointerUp() override;
};

}  // namespace prowl
