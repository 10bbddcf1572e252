/*
 * Keeps two headings apart: x, which input changes and the body receives, and the camera's own,
 * which eases towards the target's. Pitch y goes into aim but not into the level view.
 */
#include "player/ARPGcameraNew.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "player/FollowCameraStep.h"

namespace prowl {

static constexpr float kMouseStep = 0.04f;
static constexpr float kStickDegreesPerFrame = 15 * 0.1f;  // full stick: 1.5 degrees a frame

PROWL_COMPONENT(ARPGcameraNew) {
    registerFollowCameraFields(
        r, [](eng::TypeBuilder<ARPGcameraNew>& own) { own.field<&ARPGcameraNew::heightDamping>("heightDamping"); });
}

void ARPGcameraNew::lateUpdate() {
    if (!followcam::focus(target, targetBody, ragdol, player)) return;

    // Chase: input only changes the heading handed to the body; the view follows the target.
    eng::InputSource& in = eng::touch();
    x += in.axis("Mouse X") * xSpeed * kMouseStep;
    // Not scaled by frame time: a full stick turns 90 degrees a second at 60 frames, and 45 at 30.
    x += in.axis("Horizontal") * kStickDegreesPerFrame;
    y += in.axis("Mouse Y") * ySpeed * -followcam::kInputStep;
    followcam::zoomAndPitch(distance, minDistance, maxDistance, zoomRate, y, yMinLimit, yMaxLimit);

    // Angle interpolation takes the short way round: from 350 towards 10 with a factor of 0.1, the
    // heading moves 2 degrees to 352.
    float heading = eng::mathf::lerpAngle(transform().eulerAngles().y, target->transform().eulerAngles().y,
                                          rotationDampening * eng::time().deltaTime);
    eng::Quat rotation = eng::Quat::euler(0, heading, 0);
    transform().setRotation(rotation);
    aim = eng::Quat::euler(y - aimAngle, x, 0);
    followcam::turnBody(targetBody.get(), x, lockOn);
    followcam::place(transform(), *target, targetHeight, rotation, distance, hit);
}

}  // namespace prowl
