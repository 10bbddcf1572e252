/*
 * Turns input into yaw x and pitch y and builds the camera's rotation straight from them. The same
 * yaw goes to the body, and placement comes last because it needs the finished rotation and
 * distance.
 */
#include "player/ARPGcameraC.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "player/FollowCameraStep.h"

namespace prowl {

PROWL_COMPONENT(ARPGcameraC) { registerFollowCameraFields(r); }

void ARPGcameraC::lateUpdate() {
    if (!followcam::focus(target, targetBody, ragdol, player)) return;

    // Orbit: drag and stick turn the view freely (per frame, as the touch layer reports).
    eng::InputSource& in = eng::touch();
    x += in.axis("Mouse X") * xSpeed * followcam::kInputStep;
    x += in.axis("Horizontal") * xSpeed * followcam::kInputStep;
    y -= in.axis("Mouse Y") * ySpeed * followcam::kInputStep;
    // Called before the rotation is built, so its changes to pitch and distance count in this same
    // frame.
    followcam::zoomAndPitch(distance, minDistance, maxDistance, zoomRate, y, yMinLimit, yMaxLimit);

    eng::Quat rotation = view_({y, x, 0});
    transform().setRotation(rotation);
    aim = aimView_({y - aimAngle, x, 0});
    followcam::turnBody(targetBody.get(), x, lockOn);
    followcam::place(transform(), *target, targetHeight, rotation, distance, hit);
}

}  // namespace prowl
