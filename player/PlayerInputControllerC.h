#pragma once
// PlayerInputControllerC: turns the touch-input layer's stick and buttons into movement of
// the player's animal. Every frame it feeds CharacterMotorC (move direction relative to the
// animal's facing, jump held), runs the sprint that drains stamina (Dasher), the stamina
// refill, and the double-tap dodge roll in four directions (DodgeRoll) that sets
// StatusC::dodge for its 0.5 s; the GUI pass draws the stamina bar. The follow camera turns
// the animal's facing; the attack component and the animation drivers share the motor.

#include <string>

#include "engine/anim/AnimationClip.h"
#include "engine/components/Physics.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Resources.h"
#include "player/CharacterMotorC.h"

namespace prowl {

struct DodgeSetting {
    bool canDodgeRoll = false;
    int staminaUse = 25;
    eng::ClipRef dodgeForward;
    eng::ClipRef dodgeLeft;
    eng::ClipRef dodgeRight;
    eng::ClipRef dodgeBack;
};

class PlayerInputControllerC : public eng::Component {
public:
    static constexpr float kRollSpeed = 8;  // m/s during a roll
    static constexpr float kRollSeconds = 0.5f;
    static constexpr float kRollMinStamina = 25;       // below this a roll does not start
    static constexpr float kRefillStep = 0.02f;        // seconds between points once refilling
    static constexpr float kSprintMinForward = 0.02f;  // forward stick below this ends a sprint
    static constexpr int kRollLayer = 18;
    // Double-tap windows (seconds since the previous tap of any direction).
    static constexpr float kTapMinVertical = 0.1f, kTapMaxVertical = 0.4f;
    static constexpr float kTapMinHorizontal = 0.15f, kTapMaxHorizontal = 0.3f;
    static constexpr float kTapAxis = 0.03f;

    eng::Ref<eng::GameObject> mainModel;
    float walkSpeed = 6;
    float sprintSpeed = 2;
    bool canSprint = true;
    bool sprint = false;
    bool recover = false;
    float staminaRecover = 1.4f;
    float useStamina = 0.04f;
    bool dodging = false;
    eng::TextureRef staminaGauge;
    eng::TextureRef staminaBorder;
    float maxStamina = 100;
    float stamina = 100;
    float lastTime = 0;
    float recoverStamina = 0;
    eng::Vec3 dir{0, 0, 1};
    bool useStateMachine = true;
    DodgeSetting dodgeRollSetting;
    eng::Ref<CharacterMotorC> motor;
    eng::Ref<eng::CharacterController> controller;

    void start() override;
    void update() override;
    void onGUI() override;

    void StaminaRecovery();
    eng::Routine DodgeRoll(eng::ClipRef clip);
    eng::Routine Dasher();

private:
    void detectDodges();
    void roll(eng::Vec3 direction, const eng::ClipRef& clip);
    bool grounded() const;

    bool dasherRunning_ = false;
};

}  // namespace prowl
