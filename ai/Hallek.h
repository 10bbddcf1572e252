#pragma once
// Hallek: an ambient animal that roams without combat. When it wakes it takes a random
// whole-degree heading and chooses a heading, speed and turning rate
// (NewHeadingRoutine); every frame it turns smoothly towards that heading, walks with
// gravity and feeds "Timing"/"Speed" to its state machine. Nothing else calls it; the
// scene may call NewHeadingRoutine again.

#include "engine/components/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vec.h"

namespace prowl {

class Hallek : public eng::Component {
public:
    static constexpr int kStartHeadings = 360;  // the wake-up heading is a whole degree 0..359
    static constexpr float kFullTurn = 360;

    eng::Ref<eng::Animator> anim;
    float speed = 5;
    float time = 1;
    float maxHeadingChange = 60;
    int lowspeed = -1;
    int highspeed = 7;
    int waitlow = 3;
    int waithi = 9;
    float heading = 0;
    eng::Vec3 targetRotation{0, 0, 0};

    void awake() override;
    void update() override;
    void NewHeadingRoutine();
};

}  // namespace prowl
