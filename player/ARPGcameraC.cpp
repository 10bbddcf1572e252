#include "player/ARPGcameraC.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "player/FollowCameraStep.h"

namespace prowl {

PROWL_COMPONENT(ARPGcameraC) {
    r.field<&ARPGcameraC::target>("target").filledAtRunTime("the chosen animal, aimed by SpawnPlayerC");
    r.field<&ARPGcameraC::targetBody>("targetBody").filledAtRunTime("the chosen animal");
    r.field<&ARPGcameraC::targetHeight>("targetHeight");
    r.field<&ARPGcameraC::distance>("distance");
    r.field<&ARPGcameraC::maxDistance>("maxDistance");
    r.field<&ARPGcameraC::minDistance>("minDistance");
    r.field<&ARPGcameraC::xSpeed>("xSpeed");
    r.field<&ARPGcameraC::ySpeed>("ySpeed");
    r.field<&ARPGcameraC::yMinLimit>("yMinLimit");
    r.field<&ARPGcameraC::yMaxLimit>("yMaxLimit");
    r.field<&ARPGcameraC::zoomRate>("zoomRate");
    r.field<&ARPGcameraC::rotationDampening>("rotationDampening");
    r.field<&ARPGcameraC::x>("x");
    r.field<&ARPGcameraC::y>("y");
    r.field<&ARPGcameraC::aim>("aim");
    r.field<&ARPGcameraC::aimAngle>("aimAngle");
    r.field<&ARPGcameraC::lockOn>("lockOn");
    // `hit` is a query result with a collider pointer; it is not data.
    r.field<&ARPGcameraC::ragdol>("ragdol").filledAtRunTime("the body being eaten");
    r.field<&ARPGcameraC::player>("player").filledAtRunTime("found by tag");
}

float ARPGcameraC::ClampAngle(float angle, float min, float max) { return followcam::clampAngle(angle, min, max); }

void ARPGcameraC::start() {
    eng::Vec3 e = transform().eulerAngles();
    x = e.y;
    y = e.x;
    if (auto* body = getComponent<eng::Rigidbody>()) body->freezeRotation = true;
}

void ARPGcameraC::lateUpdate() {
    if (!followcam::focus(target, targetBody, ragdol, player)) return;

    // Orbit: drag and stick turn the view freely (per frame, as the touch layer reports).
    eng::InputSource& in = eng::touch();
    x += in.axis("Mouse X") * xSpeed * followcam::kInputStep;
    x += in.axis("Horizontal") * xSpeed * followcam::kInputStep;
    y -= in.axis("Mouse Y") * ySpeed * followcam::kInputStep;
    followcam::zoomAndPitch(distance, minDistance, maxDistance, zoomRate, y, yMinLimit, yMaxLimit);

    eng::Quat rotation = eng::Quat::euler(y, x, 0);
    transform().setRotation(rotation);
    aim = eng::Quat::euler(y - aimAngle, x, 0);
    followcam::turnBody(targetBody.get(), x, lockOn);
    followcam::place(transform(), *target, targetHeight, rotation, distance, hit);
}

}  // namespace prowl
