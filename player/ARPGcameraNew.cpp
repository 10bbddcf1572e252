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
    r.field<&ARPGcameraNew::target>("target").filledAtRunTime("the chosen animal, aimed by SpawnPlayerC");
    r.field<&ARPGcameraNew::targetBody>("targetBody").filledAtRunTime("the chosen animal");
    r.field<&ARPGcameraNew::targetHeight>("targetHeight");
    r.field<&ARPGcameraNew::distance>("distance");
    r.field<&ARPGcameraNew::maxDistance>("maxDistance");
    r.field<&ARPGcameraNew::minDistance>("minDistance");
    r.field<&ARPGcameraNew::xSpeed>("xSpeed");
    r.field<&ARPGcameraNew::ySpeed>("ySpeed");
    r.field<&ARPGcameraNew::yMinLimit>("yMinLimit");
    r.field<&ARPGcameraNew::yMaxLimit>("yMaxLimit");
    r.field<&ARPGcameraNew::zoomRate>("zoomRate");
    r.field<&ARPGcameraNew::rotationDampening>("rotationDampening");
    r.field<&ARPGcameraNew::heightDamping>("heightDamping");
    r.field<&ARPGcameraNew::x>("x");
    r.field<&ARPGcameraNew::y>("y");
    r.field<&ARPGcameraNew::aim>("aim");
    r.field<&ARPGcameraNew::aimAngle>("aimAngle");
    r.field<&ARPGcameraNew::lockOn>("lockOn");
    r.field<&ARPGcameraNew::ragdol>("ragdol").filledAtRunTime("the body being eaten");
    r.field<&ARPGcameraNew::player>("player").filledAtRunTime("found by tag");
    // `hit` is a query result with a collider pointer; it is not data.
}

float ARPGcameraNew::ClampAngle(float angle, float min, float max) { return followcam::clampAngle(angle, min, max); }

void ARPGcameraNew::start() {
    eng::Vec3 e = transform().eulerAngles();
    x = e.y;
    y = e.x;
    if (auto* body = getComponent<eng::Rigidbody>()) body->freezeRotation = true;
}

void ARPGcameraNew::lateUpdate() {
    if (!followcam::focus(target, targetBody, ragdol, player)) return;

    // Chase: input only changes the heading handed to the body; the view follows the target.
    eng::InputSource& in = eng::touch();
    x += in.axis("Mouse X") * xSpeed * kMouseStep;
    x += in.axis("Horizontal") * kStickDegreesPerFrame;
    y += in.axis("Mouse Y") * ySpeed * -followcam::kInputStep;
    followcam::zoomAndPitch(distance, minDistance, maxDistance, zoomRate, y, yMinLimit, yMaxLimit);

    float heading = eng::mathf::lerpAngle(transform().eulerAngles().y, target->transform().eulerAngles().y,
                                          rotationDampening * eng::time().deltaTime);
    eng::Quat rotation = eng::Quat::euler(0, heading, 0);
    transform().setRotation(rotation);
    aim = eng::Quat::euler(y - aimAngle, x, 0);
    followcam::turnBody(targetBody.get(), x, lockOn);
    followcam::place(transform(), *target, targetHeight, rotation, distance, hit);
}

}  // namespace prowl
