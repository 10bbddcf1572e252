#pragma once
// PlayerStateMachineAnimationC: the state-machine driver of the player's animal. Every
// frame it feeds the model's Animator "Forward" and "Turn" from the touch stick, mirrors
// the attack component's flinch window into the hurt parameter, plays "Landing" while
// airborne, and runs the run mode toggled by "Run" (mana is the running energy; the motor's
// forward limit is 5 walking, 10 running). AttackAnimation plays attack, skill and roll
// states by clip name; PlayAnim serves the status's stun and web effects. At start it sets
// AttackTriggerC::useStateMachine.

#include <string>

#include "engine/components/Animator.h"
#include "engine/components/Physics.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace prowl {

class PlayerStateMachineAnimationC : public eng::Component {
public:
    static constexpr float kWalkForwardSpeed = 5;
    static constexpr float kRunForwardSpeed = 10;
    static constexpr float kMovingStick = 0.4f;
    static constexpr float kRunMinEnergy = 5;
    static constexpr float kEnergyCeiling = 100;
    static constexpr float kRunCost = 0.04f;   // per frame
    static constexpr float kRestGain = 0.06f;  // per frame

    eng::Ref<eng::GameObject> player;
    eng::Ref<eng::GameObject> mainModel;
    eng::Ref<eng::Animator> animator;
    eng::Ref<eng::CharacterController> controller;
    std::string moveHorizontalState = "horizontal";
    std::string moveVerticalState = "vertical";
    std::string jumpState = "jump";
    std::string hurtState = "hurt";
    bool jumping = false;
    bool attacking = false;
    bool flinch = false;
    bool change = false;

    void start() override;
    void update() override;

    void AttackAnimation(std::string state);
    void PlayAnim(std::string state);
    void SetWeaponType(int weaponType, std::string state);
};

}  // namespace prowl
