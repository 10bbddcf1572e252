#pragma once
// eat: the eat touch button, hold to fill. Every press and every release on the control
// flips the program-wide flag `press`; while it is set the radial gauge `im` fills by 0.03
// a frame, and once it passes 0.7 the meal is complete (eatgameplay::end), the flag flips
// back and the gauge empties. Flipping, not setting, is deliberate: the release after a
// completed hold sets the flag again, and that frame is when eatgameplay consumes the meal.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/UI.h"

namespace prowl {

class eat : public eng::Component {
public:
    static constexpr float kFillPerFrame = 0.03f;
    static constexpr float kThreshold = 0.7f;

    static inline bool press = false;

    eng::Ref<eng::Image> im;

    void update() override;
    void onPointerDown() override;
    void onPointerUp() override;
};

}  // namespace prowl
