#include "ai/Hallek.h"

#include <cmath>

#include "engine/components/Physics.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/math/Bits.h"
#include "engine/math/Elementary.h"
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
    if (eng::Animator* a = anim.get()) {
        if (numbered_.get() != a) {
            numbered_ = a;
            timingId_ = a->parameterId("Timing");
            speedId_ = a->parameterId("Speed");
        }
        a->setFloat(timingId_, time);
        a->setFloat(speedId_, speed);
    }
    // The turn depends on nothing but the rotation, the target and the rate: once the animal
    // has settled on its heading these repeat frame after frame, and so does the answer.
    const eng::Quat from = transform().rotation();
    const float rate = eng::time().deltaTime * time;
    if (!turnKnown_ || !eng::sameBits(from, turnFrom_) || !eng::sameBits(targetRotation, turnTo_) ||
        !eng::sameBits(rate, turnRate_)) {
        turned_ = eng::Quat::euler(eng::Vec3::slerp(from.eulerAngles(), targetRotation, rate));
        turnFrom_ = from;
        turnTo_ = targetRotation;
        turnRate_ = rate;
        turnKnown_ = true;
    }
    transform().setRotation(turned_);
    if (auto* cc = getComponent<eng::CharacterController>()) {
        cc->simpleMove(transform().forward() * speed);
        if (cc->collisionFlags() & eng::kCollidedSides) turnAway(*cc);
    }
}

void Hallek::turnAway(const eng::CharacterController& cc) {
    if (speed == 0) return;
    // What blocks: the level part of every contact too steep to walk on.
    const float walkable = eng::mathf::cos(eng::mathf::clamp(cc.slopeLimit, 0.f, 90.f) * eng::mathf::kDeg2Rad);
    eng::Vec3 away{};
    for (eng::Vec3 n : cc.contactNormals())
        if (n.y < walkable) away += eng::Vec3{n.x, 0, n.z};
    if (away.sqrMagnitude() < 1e-8f) return;
    away = away.normalized();
    // Facing `heading`, the animal walks along that direction times the sign of its speed.
    const float sign = speed > 0 ? 1.f : -1.f;
    auto walkingAt = [&](float degrees) {
        const float r = degrees * eng::mathf::kDeg2Rad;
        return eng::Vec3{eng::mathf::sin(r), 0, eng::mathf::cos(r)} * sign;
    };
    if (eng::Vec3::dot(walkingAt(heading), away) > 0) return;  // already turning away
    eng::Vec3 f = transform().forward();
    eng::Vec3 walk = eng::Vec3{f.x, 0, f.z} * sign;
    if (walk.sqrMagnitude() < 1e-8f) return;
    walk = walk.normalized();
    eng::Vec3 out = walk - away * (2 * eng::Vec3::dot(walk, away));  // mirrored off the obstacle
    if (eng::Vec3::dot(out, away) <= 0) out = away;
    const eng::Vec3 face = out * sign;
    float deg = eng::mathf::atan2(face.x, face.z) * eng::mathf::kRad2Deg;
    if (deg < 0) deg += kFullTurn;
    heading = eng::mathf::clamp(deg, 0.f, kFullTurn);
    targetRotation = {0, heading, 0};
}

}  // namespace prowl
