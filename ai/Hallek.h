#pragma once
// Hallek: an ambient animal that roams without combat. When it wakes it takes a random
// whole-degree heading and chooses a heading, speed and turning rate
// (NewHeadingRoutine); every frame it turns smoothly towards that heading, walks with
// gravity and feeds "Timing"/"Speed" to its state machine. Nothing else calls it; the
// scene may call NewHeadingRoutine again.
//
// An animal that walks into something it cannot pass (a fence, a rock, another
// animal) turns away from it: its heading becomes its way of walking mirrored off the
// obstacle, and it keeps turning towards that heading at its own rate. While the
// heading already leads away, further contacts leave it alone.

#include "engine/components/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec.h"

namespace eng {
class CharacterController;
}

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

private:
    // After a blocked move: a new heading away from what blocked it, if the current one
    // leads into it.
    void turnAway(const eng::CharacterController& cc);

    // The numbers of "Timing" and "Speed" in the state machine of `numbered_`.
    eng::Ref<eng::Animator> numbered_;
    int timingId_ = -1, speedId_ = -1;

    // The last frame's turn: from which rotation, towards which angles, at which rate, and
    // the rotation it gave.
    eng::Quat turnFrom_{}, turned_{};
    eng::Vec3 turnTo_{};
    float turnRate_ = 0;
    bool turnKnown_ = false;
};

}  // namespace prowl
