/*
 * Moves the prop each frame, then either counts the frame in `wait` or turns round. The flip is
 * written into `moveX`, `moveY` and `moveZ` themselves, so these fields hold the current
 * direction.
 */
#include "effects/UpDownObjectC.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace prowl {

PROWL_COMPONENT(UpDownObjectC) {
    r.field<&UpDownObjectC::moveX>("moveX");
    r.field<&UpDownObjectC::moveY>("moveY");
    r.field<&UpDownObjectC::moveZ>("moveZ");
    r.field<&UpDownObjectC::wait>("wait");
    r.field<&UpDownObjectC::duration>("duration");
}

void UpDownObjectC::update() {
    const float dt = eng::time().deltaTime;
    // Moves before the test below, so the turning frame still goes the old way.
    transform().translate(eng::Vec3(moveX, moveY, moveZ) * dt);
    if (wait >= duration) {
        // The turning frame counts no time, so each leg lasts exactly `duration`.
        moveX = -moveX;
        moveY = -moveY;
        moveZ = -moveZ;
        wait = 0;
    } else {
        wait += dt;
    }
}

}  // namespace prowl
