#include "ai/Hallek.h"

#include "engine/components/Physics.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"

namespace prowl {

PROWL_COMPONENT(Hallek) {
    r.field<&Hallek::anim>("anim");
    r.field<&Hallek::speed>("speed");
    r.field<&Hallek::time>("time");
    r.field<&Hallek::maxHeadingChange>("maxHeadingChange");
    r.field<&Hallek::lowspeed>("lowspeed");
    r.field<&Hallek::highspeed>("highspeed");
    r.field<&Hallek::waitlow>("waitlow");
    r.field<&Hallek::waithi>("waithi");
    r.field<&Hallek::heading>("heading");
    r.field<&Hallek::targetRotation>("targetRotation");
    r.method<&Hallek::NewHeadingRoutine>("NewHeadingRoutine");
}

void Hallek::awake() {
    transform().setEulerAngles({0, float(eng::Random::global().range(0, kStartHeadings)), 0});
    anim = dynamic_cast<eng::Animator*>(gameObject().getComponent("Animator"));
    NewHeadingRoutine();
}

void Hallek::NewHeadingRoutine() {
    auto& rng = eng::Random::global();
    // Clamped, not wrapped: near 0 the heading can only grow, near 360 only shrink.
    float low = eng::mathf::clamp(heading - maxHeadingChange, 0.f, kFullTurn);
    float high = eng::mathf::clamp(heading + maxHeadingChange, 0.f, kFullTurn);
    heading = rng.range(low, high);
    targetRotation = {0, heading, 0};
    speed = float(rng.range(lowspeed, highspeed));
    time = float(rng.range(waitlow, waithi));
}

void Hallek::update() {
    if (anim) {
        anim->setFloat("Timing", time);
        anim->setFloat("Speed", speed);
    }
    eng::Vec3 e = eng::Vec3::slerp(transform().eulerAngles(), targetRotation, eng::time().deltaTime * time);
    transform().setEulerAngles(e);
    if (auto* cc = getComponent<eng::CharacterController>()) cc->simpleMove(transform().forward() * speed);
}

}  // namespace prowl
