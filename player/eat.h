#pragma once
// eat: the eat touch button, hold to fill (HoldToFillButton). Every press and every release
// on the control flips the program-wide flag `press`; while it is set the radial gauge `im`
// fills by 0.03 a frame, and once it passes 0.7 the meal is complete (eatgameplay::end), the
// flag flips back and the gauge empties. Flipping, not setting, is deliberate: the release
// after a completed hold sets the flag again, and that frame is when eatgameplay consumes
// the meal.

#include "player/HoldToFillButton.h"

namespace prowl {

class eat : public HoldToFillButton {
public:
    static constexpr float kThreshold = 0.7f;

    static inline bool press = false;

    eat() : HoldToFillButton(press, kThreshold) {}

private:
    void filled() override;
};

}  // namespace prowl
