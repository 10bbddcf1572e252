#pragma once
// Pick: the pick-up touch button, hold to fill (HoldToFillButton). Every press and every
// release on the control flips the program-wide flag `PickAnimal` (the cameras focus on the
// prey's body while it is set); while set the radial gauge `im` fills by 0.03 a frame, and
// once it passes 0.9 the flag flips back and the gauge empties. A release after a completed
// hold sets the flag again and a new fill starts.

#include "player/HoldToFillButton.h"

namespace prowl {

class Pick : public HoldToFillButton {
public:
    static constexpr float kThreshold = 0.9f;

    static inline bool PickAnimal = false;

    Pick() : HoldToFillButton(PickAnimal, kThreshold) {}
};

}  // namespace prowl
