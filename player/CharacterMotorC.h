#pragma once
// CharacterMotorC: the physics mover of the player's animal. PlayerInputControllerC writes
// inputMoveDirection / inputJump every frame; the motor turns them into velocity (speed
// ellipse by facing, slope factor, ground and air acceleration, sliding on too-steep
// ground, gravity, the jump with its 0.2 s button window and held-jump extra height) and
// moves the CharacterController on the same object, once per physics step when
// useFixedUpdate is set, else once per frame. The attack component, the dodge roll and the
// animation drivers switch canControl and the speed limits.

#include "engine/components/Physics.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vec.h"
#include "engine/render/Curve.h"

namespace prowl {

// What happens to a moving platform's velocity when the animal jumps off it.
enum class MovementTransferOnJump { None = 0, InitTransfer = 1, PermaTransfer = 2, PermaLocked = 3 };

struct CharacterMotorMovement {
    float maxForwardSpeed = 6;
    float maxSidewaysSpeed = 6;
    float maxBackwardsSpeed = 6;
    // Speed factor by the slope angle (degrees) of the current movement.
    eng::AnimationCurve slopeSpeedMultiplier{{eng::Keyframe{-90, 1}, eng::Keyframe{0, 1}, eng::Keyframe{90, 0}}};
    float maxGroundAcceleration = 30;
    float maxAirAcceleration = 20;
    float gravity = 10;
    float maxFallSpeed = 20;
    // Runtime.
    eng::Vec3 velocity{};
    eng::Vec3 frameVelocity{};
    eng::Vec3 hitPoint{};
    eng::Vec3 lastHitPoint{1e6f, 0, 0};
};

struct CharacterMotorJumping {
    bool enabled = true;
    float baseHeight = 1.0f;
    float extraHeight = 4.1f;
    float perpAmount = 0;
    float steepPerpAmount = 0.5f;
    // Runtime.
    bool jumping = false;
    bool holdingJumpButton = false;
    float lastStartTime = 0;
    float lastButtonDownTime = -100;
    eng::Vec3 jumpDir{0, 1, 0};
};

struct CharacterMotorMovingPlatform {
    bool enabled = true;
    MovementTransferOnJump movementTransfer = MovementTransferOnJump::PermaTransfer;
};

struct CharacterMotorSliding {
    bool enabled = true;
    float slidingSpeed = 15;
    float sidewaysControl = 1.0f;
    float speedControl = 0.4f;
};

class CharacterMotorC : public eng::Component {
public:
    static constexpr float kJumpWindow = 0.2f;        // a press this recent still jumps on landing
    static constexpr float kGroundedNormalY = 0.01f;  // ground normal's vertical part to count as ground
    static constexpr float kNoPress = -100;

    bool canControl = true;
    bool useFixedUpdate = true;
    eng::Vec3 inputMoveDirection{};
    bool inputJump = false;
    CharacterMotorMovement movement;
    CharacterMotorJumping jumping;
    CharacterMotorMovingPlatform movingPlatform;
    CharacterMotorSliding sliding;
    bool grounded = false;
    eng::Vec3 groundNormal{};

    void awake() override;
    void fixedUpdate() override;
    void update() override;

    // One motor step of dt seconds (what fixedUpdate / update run).
    void step(float dt);
    bool tooSteep() const;
    float jumpVerticalSpeed(float targetJumpHeight) const;
    float maxSpeedInDirection(eng::Vec3 localDirection) const;

private:
    eng::Vec3 applyInputVelocityChange(eng::Vec3 velocity, float dt);
    eng::Vec3 applyGravityAndJumping(eng::Vec3 velocity, float dt, float now);
    eng::Vec3 desiredHorizontalVelocity() const;
    eng::Vec3 adjustGroundVelocityToNormal(eng::Vec3 hVelocity, eng::Vec3 normal) const;
    eng::CharacterController* controller();

    eng::Ref<eng::CharacterController> controller_;
};

}  // namespace prowl
