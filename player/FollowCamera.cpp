/*
 * Seeds the shared camera angles at start and forwards ClampAngle to the camera step's helper.
 */
#include "player/FollowCamera.h"

#include "player/FollowCameraStep.h"

namespace prowl {

float FollowCamera::ClampAngle(float angle, float min, float max) { return followcam::clampAngle(angle, min, max); }

void FollowCamera::start() {
    eng::Vec3 e = transform().eulerAngles();
    // The fields cross over: x holds yaw, y holds pitch.
    x = e.y;
    y = e.x;
    if (auto* body = getComponent<eng::Rigidbody>()) body->freezeRotation = true;
}

}  // namespace prowl
