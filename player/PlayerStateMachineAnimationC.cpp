/*
 * Feeds the player's Animator from the stick and sets the motor's forward limit to match the walk
 * or run mode. update first copies the attack component's casting and flinch flags and stops there
 * if either is set, then handles the run toggle, the airborne case and ground movement with its
 * mana. Attack and other one-off states come in through separate methods that play a state
 * directly. start has to resolve the player and model before it looks up their components.
 */
#include "player/PlayerStateMachineAnimationC.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "level/StatusC.h"
#include "player/AttackTriggerC.h"
#include "player/CharacterMotorC.h"

namespace prowl {

PROWL_COMPONENT(PlayerStateMachineAnimationC) {
    r.field<&PlayerStateMachineAnimationC::player>("player");
    r.field<&PlayerStateMachineAnimationC::mainModel>("mainModel");
    r.field<&PlayerStateMachineAnimationC::animator>("animator");
    r.field<&PlayerStateMachineAnimationC::controller>("controller");
    r.field<&PlayerStateMachineAnimationC::moveHorizontalState>("moveHorizontalState");
    r.field<&PlayerStateMachineAnimationC::moveVerticalState>("moveVerticalState");
    r.field<&PlayerStateMachineAnimationC::jumpState>("jumpState");
    r.field<&PlayerStateMachineAnimationC::hurtState>("hurtState");
    r.field<&PlayerStateMachineAnimationC::jumping>("jumping");
    r.field<&PlayerStateMachineAnimationC::attacking>("attacking");
    r.field<&PlayerStateMachineAnimationC::flinch>("flinch");
    r.field<&PlayerStateMachineAnimationC::change>("change");
    r.method<&PlayerStateMachineAnimationC::AttackAnimation>("AttackAnimation");
    r.method<&PlayerStateMachineAnimationC::PlayAnim>("PlayAnim");
}

void PlayerStateMachineAnimationC::start() {
    if (!player) player = &gameObject();
    auto* atk = getComponent<AttackTriggerC>();
    mainModel = atk && atk->mainModel ? atk->mainModel.get() : &gameObject();
    // An Animator assigned beforehand is kept; only an empty reference is filled from the model.
    if (!animator) animator = mainModel->getComponent<eng::Animator>();
    controller = player->getComponent<eng::CharacterController>();
    if (atk) atk->useStateMachine = true;
}

void PlayerStateMachineAnimationC::update() {
    auto* atk = getComponent<AttackTriggerC>();
    attacking = atk && atk->isCasting;
    flinch = atk && atk->flinch;
    // Written before the early return, because a flinch itself causes that return and the
    // parameter would otherwise never be raised.
    if (animator) animator->setBool(hurtState, flinch);
    // While casting or flinching, the stick, the run toggle and mana are left alone, and the
    // Animator keeps its last blend values.
    if (attacking || flinch) return;

    eng::InputSource& in = eng::touch();
    if (in.buttonDown("Run")) change = !change;

    if (!controller || !controller->isGrounded()) {
        // Remembers the airborne spell so that the first grounded frame to reach the end of update
        // clears the jump parameter once.
        jumping = true;
        if (animator) animator->play("Landing");
        return;
    }

    float h = in.axis("Horizontal");
    float v = in.axis("Vertical");
    StatusC* status = getComponent<StatusC>();
    CharacterMotorC* motor = player ? player->getComponent<CharacterMotorC>() : nullptr;
    if (!change) {
        if (motor) motor->movement.maxForwardSpeed = kWalkForwardSpeed;
        // A diagonal push keeps the previous blend values.
        if (!(h >= kMovingStick && v >= kMovingStick) && animator) {
            animator->setFloat("Forward", v);
            animator->setFloat("Turn", h);
        }
        if (status && status->mana < kEnergyCeiling) status->mana += kRestGain;
    } else {
        if (motor) motor->movement.maxForwardSpeed = kRunForwardSpeed;
        if (animator) {
            animator->setFloat("Forward", v);
            animator->setFloat("Turn", h);
        }
        if (status) {
            if (v > kMovingStick || h > kMovingStick) {
                // With less than 5 mana a moving animal neither pays nor recovers in this mode,
                // and the motor limit stays at the running value.
                if (status->mana >= kRunMinEnergy) status->mana -= kRunCost;
            } else if (status->mana < kEnergyCeiling) {
                status->mana += kRestGain;
            }
        }
    }
    if (jumping) {
        jumping = false;
        if (animator) animator->setBool(jumpState, false);
    }
}

void PlayerStateMachineAnimationC::AttackAnimation(std::string state) {
    if (!animator) return;
    // Clears the jump parameter before entering the state, so it is not still raised while the
    // attack plays; PlayAnim leaves parameters untouched.
    animator->setBool(jumpState, false);
    animator->play(state);
}

void PlayerStateMachineAnimationC::PlayAnim(std::string state) {
    if (animator) animator->play(state);
}

void PlayerStateMachineAnimationC::SetWeaponType(int weaponType, std::string state) {
    if (!animator) return;
    // Set before play, so the new state starts with the new weapon type in place.
    animator->setInteger("weaponType", weaponType);
    animator->play(state);
}

}  // namespace prowl
