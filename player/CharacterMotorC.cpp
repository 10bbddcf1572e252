/*
 * Turns a wished direction and a jump flag into one controller move per step. Each step starts
 * from movement.velocity, bends it towards the input, applies gravity and jumping, moves the
 * controller, then measures what the move achieved and stores that for the next step. The ground
 * normal and the grounded flag are refreshed only after the move, so the velocity code works with
 * the ground found by the previous step. The horizontal pass must run before the gravity pass,
 * which restores the vertical speed that the first one clears in the air.
 */
#include "player/CharacterMotorC.h"

#include <algorithm>
#include <cmath>

#include "engine/components/Rendering.h"  // curve field type
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/math/Elementary.h"
#include "engine/math/Mathf.h"

namespace prowl {

using eng::Vec3;

// The bool exists so that registration runs during static initialization. The names follow the
// enumerator values 0 to 3, so keep both lists in the same order.
static const bool kMotorEnums =
    (eng::registerEnum<MovementTransferOnJump>({"None", "InitTransfer", "PermaTransfer", "PermaLocked"}), true);

PROWL_RECORD(CharacterMotorMovement) {
    r.field<&CharacterMotorMovement::maxForwardSpeed>("maxForwardSpeed");
    r.field<&CharacterMotorMovement::maxSidewaysSpeed>("maxSidewaysSpeed");
    r.field<&CharacterMotorMovement::maxBackwardsSpeed>("maxBackwardsSpeed");
    r.field<&CharacterMotorMovement::slopeSpeedMultiplier>("slopeSpeedMultiplier");
    r.field<&CharacterMotorMovement::maxGroundAcceleration>("maxGroundAcceleration");
    r.field<&CharacterMotorMovement::maxAirAcceleration>("maxAirAcceleration");
    r.field<&CharacterMotorMovement::gravity>("gravity");
    r.field<&CharacterMotorMovement::maxFallSpeed>("maxFallSpeed");
    r.field<&CharacterMotorMovement::velocity>("velocity");
    r.field<&CharacterMotorMovement::frameVelocity>("frameVelocity");
    r.field<&CharacterMotorMovement::hitPoint>("hitPoint");
    r.field<&CharacterMotorMovement::lastHitPoint>("lastHitPoint");
}

PROWL_RECORD(CharacterMotorJumping) {
    r.field<&CharacterMotorJumping::enabled>("enabled");
    r.field<&CharacterMotorJumping::baseHeight>("baseHeight");
    r.field<&CharacterMotorJumping::extraHeight>("extraHeight");
    r.field<&CharacterMotorJumping::perpAmount>("perpAmount");
    r.field<&CharacterMotorJumping::steepPerpAmount>("steepPerpAmount");
    r.field<&CharacterMotorJumping::jumping>("jumping");
    r.field<&CharacterMotorJumping::holdingJumpButton>("holdingJumpButton");
    r.field<&CharacterMotorJumping::lastStartTime>("lastStartTime");
    r.field<&CharacterMotorJumping::lastButtonDownTime>("lastButtonDownTime");
    r.field<&CharacterMotorJumping::jumpDir>("jumpDir");
}

PROWL_RECORD(CharacterMotorMovingPlatform) {
    r.field<&CharacterMotorMovingPlatform::enabled>("enabled");
    r.field<&CharacterMotorMovingPlatform::movementTransfer>("movementTransfer");
}

PROWL_RECORD(CharacterMotorSliding) {
    r.field<&CharacterMotorSliding::enabled>("enabled");
    r.field<&CharacterMotorSliding::slidingSpeed>("slidingSpeed");
    r.field<&CharacterMotorSliding::sidewaysControl>("sidewaysControl");
    r.field<&CharacterMotorSliding::speedControl>("speedControl");
}

PROWL_COMPONENT(CharacterMotorC) {
    r.field<&CharacterMotorC::canControl>("canControl");
    r.field<&CharacterMotorC::useFixedUpdate>("useFixedUpdate");
    r.field<&CharacterMotorC::inputMoveDirection>("inputMoveDirection");
    r.field<&CharacterMotorC::inputJump>("inputJump");
    r.field<&CharacterMotorC::movement>("movement");
    r.field<&CharacterMotorC::jumping>("jumping");
    r.field<&CharacterMotorC::movingPlatform>("movingPlatform");
    r.field<&CharacterMotorC::sliding>("sliding");
    r.field<&CharacterMotorC::grounded>("grounded");
    r.field<&CharacterMotorC::groundNormal>("groundNormal");
}

void CharacterMotorC::awake() { controller_ = getComponent<eng::CharacterController>(); }

eng::CharacterController* CharacterMotorC::controller() {
    if (!controller_) controller_ = getComponent<eng::CharacterController>();
    return controller_.get();
}

void CharacterMotorC::fixedUpdate() {
    if (useFixedUpdate) step(eng::time().fixedDeltaTime);
}

void CharacterMotorC::update() {
    if (!useFixedUpdate) step(eng::time().deltaTime);
}

bool CharacterMotorC::tooSteep() const {
    // Reads the cached reference because controller() is not const; step() has already filled it
    // before the velocity code asks.
    eng::CharacterController* cc = controller_.get();
    float limit = cc ? cc->slopeLimit : 45.f;
    // For a unit normal, y is the cosine of the slope angle. With a 45 degree limit the threshold
    // is about 0.707, so a normal with y 0.6 (about 53 degrees) is too steep. A zero normal also
    // counts as too steep, which is why applyInputVelocityChange tests grounded first.
    return groundNormal.y <= eng::mathf::cos(limit * eng::mathf::kDeg2Rad);
}

float CharacterMotorC::jumpVerticalSpeed(float targetJumpHeight) const {
    // The speed that reaches this height against our gravity.
    return std::sqrt(2 * targetJumpHeight * movement.gravity);
}

float CharacterMotorC::maxSpeedInDirection(Vec3 d) const {
    if (d == Vec3::zero()) return 0;
    // An ellipse through the forward (or backward) limit on z and the sideways limit on x.
    float zMul = (d.z > 0 ? movement.maxForwardSpeed : movement.maxBackwardsSpeed) / movement.maxSidewaysSpeed;
    // Dividing z by zMul turns the ellipse into a circle, and multiplying it back stretches the
    // unit vector out again. With forward 6 and sideways 3, the diagonal (1, 0, 1) gives about
    // 1.265 * 3 = 3.79.
    Vec3 t = Vec3(d.x, 0, d.z / zMul).normalized();
    return Vec3(t.x, 0, t.z * zMul).magnitude() * movement.maxSidewaysSpeed;
}

Vec3 CharacterMotorC::desiredHorizontalVelocity() const {
    const eng::Transform& tr = transform();
    Vec3 local = tr.inverseTransformDirection(inputMoveDirection);
    float maxSpeed = maxSpeedInDirection(local);
    if (grounded) {
        // The angle comes from the last measured velocity, not from the ground normal: positive
        // while climbing, negative while descending.
        float slope =
            eng::mathf::asin(eng::mathf::clamp(movement.velocity.normalized().y, -1.f, 1.f)) * eng::mathf::kRad2Deg;
        maxSpeed *= movement.slopeSpeedMultiplier.evaluate(slope);
    }
    // maxSpeedInDirection ignores the input's length, so it takes effect here: a half-length input
    // asks for half the speed.
    return tr.transformDirection(local * maxSpeed);
}

Vec3 CharacterMotorC::adjustGroundVelocityToNormal(Vec3 hVelocity, Vec3 normal) const {
    // The second cross product lies in the ground plane, and rescaling keeps the speed. For
    // example, (0, 0, 6) on a normal of (0, 0.8, -0.6) becomes (0, 3.6, 4.8), still 6 long.
    Vec3 sideways = Vec3::cross(Vec3::up(), hVelocity);
    return Vec3::cross(sideways, normal).normalized() * hVelocity.magnitude();
}

Vec3 CharacterMotorC::applyInputVelocityChange(Vec3 velocity, float dt) {
    if (!canControl) inputMoveDirection = Vec3::zero();

    Vec3 desired;
    if (grounded && tooSteep()) {
        // Slide down the fall line; the stick only steers the slide.
        Vec3 d = Vec3(groundNormal.x, 0, groundNormal.z).normalized();
        // p is the input along the fall line and the rest is across it. With the defaults, full
        // input downhill gives 1.4 * 15 = 21 and full input uphill 0.6 * 15 = 9.
        Vec3 p = Vec3::project(inputMoveDirection, d);
        desired =
            (d + p * sliding.speedControl + (inputMoveDirection - p) * sliding.sidewaysControl) * sliding.slidingSpeed;
    } else {
        desired = desiredHorizontalVelocity();
    }

    if (movingPlatform.enabled && movingPlatform.movementTransfer == MovementTransferOnJump::PermaTransfer) {
        desired += movement.frameVelocity;
        desired.y = 0;
    }

    // In the air the vertical part is cleared so that falling does not use up the acceleration
    // limit below; applyGravityAndJumping takes it back from movement.velocity.y.
    if (grounded) desired = adjustGroundVelocityToNormal(desired, groundNormal);
    else velocity.y = 0;

    // At 30 and a 0.02 s step the velocity changes by at most 0.6, so reaching 6 from rest takes
    // ten steps.
    float maxChange = (grounded ? movement.maxGroundAcceleration : movement.maxAirAcceleration) * dt;
    Vec3 change = desired - velocity;
    if (change.sqrMagnitude() > maxChange * maxChange) change = change.normalized() * maxChange;
    if (grounded || canControl) velocity += change;
    if (grounded) velocity.y = std::min(velocity.y, 0.f);
    return velocity;
}

Vec3 CharacterMotorC::applyGravityAndJumping(Vec3 velocity, float dt, float now) {
    if (!inputJump || !canControl) {
        jumping.holdingJumpButton = false;
        jumping.lastButtonDownTime = kNoPress;
    }
    // Only the first step of a press is stamped, since a stamp of zero or more blocks another.
    // Releasing the button erases it, so an early press must still be held on landing to count.
    if (inputJump && jumping.lastButtonDownTime < 0 && canControl) jumping.lastButtonDownTime = now;

    if (grounded) {
        velocity.y = std::min(0.f, velocity.y) - movement.gravity * dt;
    } else {
        // With the default heights and gravity the boost below lasts 4.1 / 4.47, about 0.92 s, and
        // an upright jumpDir cancels gravity completely during it.
        velocity.y = movement.velocity.y - movement.gravity * dt;
        // Holding the button keeps part of gravity off for a while: a higher jump.
        if (jumping.jumping && jumping.holdingJumpButton &&
            now < jumping.lastStartTime + jumping.extraHeight / jumpVerticalSpeed(jumping.baseHeight))
            velocity += jumping.jumpDir * movement.gravity * dt;
        velocity.y = std::max(velocity.y, -movement.maxFallSpeed);
    }

    if (grounded) {
        if (jumping.enabled && canControl && now - jumping.lastButtonDownTime < kJumpWindow) {
            grounded = false;
            jumping.jumping = true;
            jumping.lastStartTime = now;
            // Forget the press: a still-held button is stamped anew next step, so it does not
            // jump again on landing.
            jumping.lastButtonDownTime = kNoPress;
            jumping.holdingJumpButton = true;
            // groundNormal still describes the ground being left. A lean of 0 jumps straight up,
            // and 1 would jump along the normal.
            float lean = tooSteep() ? jumping.steepPerpAmount : jumping.perpAmount;
            jumping.jumpDir = Vec3::slerp(Vec3::up(), groundNormal, lean).normalized();
            if (jumping.jumpDir == Vec3::zero()) jumping.jumpDir = Vec3::up();
            // Drops the gravity added above, so the take-off speed is exactly the one computed for
            // baseHeight.
            velocity.y = 0;
            velocity += jumping.jumpDir * jumpVerticalSpeed(jumping.baseHeight);
        } else {
            jumping.holdingJumpButton = false;
        }
    }
    return velocity;
}

void CharacterMotorC::step(float dt) {
    eng::CharacterController* cc = controller();
    // The dt test also protects the division by dt below.
    if (!cc || dt <= 0) return;
    const eng::Time& clock = eng::time();
    float now = static_cast<float>(clock.inFixedStep ? clock.fixedTime : clock.time);

    Vec3 velocity = movement.velocity;
    velocity = applyInputVelocityChange(velocity, dt);
    velocity = applyGravityAndJumping(velocity, dt, now);

    eng::Transform& tr = transform();
    Vec3 lastPosition = tr.position();
    Vec3 offset = velocity * dt;
    // Pushed down while grounded so the capsule follows slopes and steps down.
    float pushDown = std::max(cc->stepOffset, Vec3(offset.x, 0, offset.z).magnitude());
    // A jump has already cleared grounded by now, so its first step is not pushed down.
    if (grounded) offset -= Vec3::up() * pushDown;

    cc->move(offset);
    // Ground is what this move itself ran into. The ground a jump has just left is still within
    // the controller's skin after the first step of the rise; counting it would land the animal
    // at once and cut the jump to a hop.
    groundNormal = Vec3::zero();
    for (const Vec3& n : cc->hitNormals())
        if (n.y > 0 && n.y > groundNormal.y) groundNormal = n;

    Vec3 oldH(velocity.x, 0, velocity.z);
    // Measured from the actual displacement, so speed lost against an obstacle is not carried into
    // the next step.
    movement.velocity = (tr.position() - lastPosition) / dt;
    Vec3 newH(movement.velocity.x, 0, movement.velocity.z);
    if (oldH == Vec3::zero()) {
        movement.velocity = Vec3(0, movement.velocity.y, 0);
    } else {
        // Keeps only the share of the requested motion that was achieved: 3 out of 6 along the
        // request gives 0.5. Sideways deflection is dropped, and clamping stops a shove from
        // reversing or raising the speed.
        float projected = Vec3::dot(newH, oldH) / oldH.sqrMagnitude();
        movement.velocity = oldH * eng::mathf::clamp01(projected) + Vec3::up() * movement.velocity.y;
    }

    // The push-down exaggerates the measured fall: 0.3 units in 0.02 s reads as -15. Storing that
    // would launch the animal downwards when it leaves an edge.
    if (movement.velocity.y < velocity.y - 0.001f) {
        if (movement.velocity.y < 0) movement.velocity.y = velocity.y;  // falling: keep the computed speed
        else jumping.holdingJumpButton = false;                         // hit a ceiling: no more boost
    }

    bool groundedNow = groundNormal.y > kGroundedNormalY;
    // Runs after the velocity is measured, so the position given back does not register as upward
    // speed.
    if (grounded && !groundedNow) {
        grounded = false;
        // Walked off an edge: give back the push-down of this step.
        tr.setPosition(tr.position() + Vec3::up() * pushDown);
    } else if (!grounded && groundedNow) {
        grounded = true;
        jumping.jumping = false;
    }
}

}  // namespace prowl
