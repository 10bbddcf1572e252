#pragma once
// FollowCamera: what the two follow cameras (ARPGcameraC, orbit; ARPGcameraNew, chase)
// share: their fields, declared once, their start (yaw and pitch from the placed rotation,
// a rigid body that does not spin) and their field registration, in the order both list
// them. Each camera keeps its own xSpeed default, input rates and view rotation
// (lateUpdate); ARPGcameraNew registers its heightDamping after rotationDampening.

#include <type_traits>

#include "engine/components/Physics.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"
#include "engine/math/Quat.h"

namespace prowl {

class FollowCamera : public eng::Component {
public:
    eng::Ref<eng::GameObject> target;
    eng::Ref<eng::GameObject> targetBody;
    float targetHeight = 1.2f;
    float distance = 4;
    float maxDistance = 6;
    float minDistance = 1;
    float xSpeed;
    float ySpeed = 120;
    float yMinLimit = -10;
    float yMaxLimit = 70;
    float zoomRate = 80;
    float rotationDampening = 3;
    float x = 20;
    float y = 0;
    eng::Quat aim;
    float aimAngle = 8;
    bool lockOn = false;
    eng::RaycastHit hit;
    eng::Ref<eng::GameObject> ragdol;
    eng::Ref<eng::GameObject> player;

    void start() override;

    static float ClampAngle(float angle, float min, float max);

protected:
    explicit FollowCamera(float xSpeedDefault) : xSpeed(xSpeedDefault) {}

    // The view's and the aim's rotation from their angles, worked out again only when the
    // angles change (a camera left alone keeps them frame after frame).
    eng::EulerCache view_, aimView_;
};

// Registers C's camera fields in order; `afterDampening(r)` registers C's own fields that
// follow rotationDampening.
template <class C, class Own>
void registerFollowCameraFields(eng::TypeBuilder<C>& r, Own afterDampening) {
    static_assert(std::is_base_of_v<FollowCamera, C>);
    r.template field<&C::target>("target").filledAtRunTime("the chosen animal, aimed by SpawnPlayerC");
    r.template field<&C::targetBody>("targetBody").filledAtRunTime("the chosen animal");
    r.template field<&C::targetHeight>("targetHeight");
    r.template field<&C::distance>("distance");
    r.template field<&C::maxDistance>("maxDistance");
    r.template field<&C::minDistance>("minDistance");
    r.template field<&C::xSpeed>("xSpeed");
    r.template field<&C::ySpeed>("ySpeed");
    r.template field<&C::yMinLimit>("yMinLimit");
    r.template field<&C::yMaxLimit>("yMaxLimit");
    r.template field<&C::zoomRate>("zoomRate");
    r.template field<&C::rotationDampening>("rotationDampening");
    afterDampening(r);
    r.template field<&C::x>("x");
    r.template field<&C::y>("y");
    r.template field<&C::aim>("aim");
    r.template field<&C::aimAngle>("aimAngle");
    r.template field<&C::lockOn>("lockOn");
    // `hit` is a query result with a collider pointer; it is not data.
    r.template field<&C::ragdol>("ragdol").filledAtRunTime("the body being eaten");
    r.template field<&C::player>("player").filledAtRunTime("found by tag");
}

template <class C>
void registerFollowCameraFields(eng::TypeBuilder<C>& r) {
    registerFollowCameraFields(r, [](eng::TypeBuilder<C>&) {});
}

}  // namespace prowl
