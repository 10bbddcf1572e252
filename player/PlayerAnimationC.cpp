/*
 * Chooses one movement clip per frame for the player's animal and keeps its running energy. update
 * works down a chain of early returns: airborne, sideways, forward, backward, then standing, so
 * the first case that matches decides both the clip and the change in mana. The clip helpers look
 * the Animation up on mainModel at each call and skip missing clips, models or states. start must
 * settle mainModel before it sets clip speeds, because those speeds are stored on that model's
 * Animation.
 */
#include "player/PlayerAnimationC.h"

#include "engine/components/Animation.h"
#include "engine/components/Physics.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "level/StatusC.h"
#include "player/AttackTriggerC.h"
#include "survival/Enterwater.h"

namespace prowl {

PROWL_COMPONENT(PlayerAnimationC) {
    r.field<&PlayerAnimationC::runMaxAnimationSpeed>("runMaxAnimationSpeed");
    r.field<&PlayerAnimationC::walkMaxAnimationSpeed>("walkMaxAnimationSpeed");
    r.field<&PlayerAnimationC::backMaxAnimationSpeed>("backMaxAnimationSpeed");
    r.field<&PlayerAnimationC::sprintAnimationSpeed>("sprintAnimationSpeed");
    r.field<&PlayerAnimationC::player>("player");
    r.field<&PlayerAnimationC::mainModel>("mainModel");
    r.field<&PlayerAnimationC::idle>("idle");
    r.field<&PlayerAnimationC::run>("run");
    r.field<&PlayerAnimationC::walk>("walk");
    r.field<&PlayerAnimationC::swimming>("swimming");
    r.field<&PlayerAnimationC::right>("right");
    r.field<&PlayerAnimationC::left>("left");
    r.field<&PlayerAnimationC::back>("back");
    r.field<&PlayerAnimationC::hurt>("hurt");
    r.field<&PlayerAnimationC::change>("change");
    r.method<&PlayerAnimationC::AnimationSpeedSet>("AnimationSpeedSet");
}

eng::Animation* PlayerAnimationC::anim() const {
    return mainModel ? mainModel->getComponent<eng::Animation>() : nullptr;
}

void PlayerAnimationC::fade(const eng::ClipRef& clip) {
    if (clip)
        if (eng::Animation* a = anim()) a->crossFade(clip->name);
}

void PlayerAnimationC::setSpeed(const eng::ClipRef& clip, float speed) {
    if (!clip) return;
    if (eng::Animation* a = anim())
        if (eng::ClipState* s = a->state(clip->name)) s->speed = speed;
}

void PlayerAnimationC::start() {
    if (!player) player = &gameObject();
    auto* atk = getComponent<AttackTriggerC>();
    mainModel = atk && atk->mainModel ? atk->mainModel.get() : &gameObject();
    if (atk) atk->useStateMachine = false;
    setSpeed(run, runMaxAnimationSpeed);
    setSpeed(right, walkMaxAnimationSpeed);
    setSpeed(left, walkMaxAnimationSpeed);
    setSpeed(walk, walkMaxAnimationSpeed);
    setSpeed(swimming, walkMaxAnimationSpeed);
    setSpeed(back, backMaxAnimationSpeed);
    // The hurt clip gets a layer of its own, apart from the layer number of the movement clips,
    // which is left as it is.
    if (hurt)
        if (eng::Animation* a = anim())
            if (eng::ClipState* s = a->state(hurt->name)) s->layer = kHurtLayer;
}

// Reads the model again because clip speeds belong to the model's Animation, so a newly assigned
// model needs them set anew. Here the sidestep clips take the run speed, while walk and swimming
// keep what they have.
void PlayerAnimationC::AnimationSpeedSet() {
    if (auto* atk = getComponent<AttackTriggerC>(); atk && atk->mainModel) mainModel = atk->mainModel;
    setSpeed(run, runMaxAnimationSpeed);
    setSpeed(right, runMaxAnimationSpeed);
    setSpeed(left, runMaxAnimationSpeed);
    setSpeed(back, backMaxAnimationSpeed);
}

// Below kRunMinEnergy nothing is faded or charged, so the previous clip carries on. At 0.04 a
// frame, a full 100 lasts 2375 frames before it is down to 5.
void PlayerAnimationC::runStep(float& mana) {
    if (mana >= kRunMinEnergy) {
        fade(run);
        mana -= kRunCost;
    }
}

void PlayerAnimationC::update() {
    eng::InputSource& in = eng::touch();
    // Read before the ground test, so the run mode can be toggled in the air too.
    if (in.buttonDown("Run")) change = !change;

    auto* cc = player ? player->getComponent<eng::CharacterController>() : nullptr;
    if (!cc || !cc->isGrounded()) {
        fade(idle);
        return;
    }
    StatusC* status = getComponent<StatusC>();
    float spare = 0;
    // Without a StatusC, mana refers to a local zero: the energy test fails and any refill is
    // dropped at the end of the frame.
    float& mana = status ? status->mana : spare;
    bool inWater = Enterwater::swim;
    float h = in.axis("Horizontal");
    float v = in.axis("Vertical");

    // Tested before forward, so a diagonal push counts as sideways.
    if (h > kStickDeadZone || h < -kStickDeadZone) {
        if (inWater) fade(swimming);
        else if (change) runStep(mana);
        else fade(h > 0 ? right : left);
        return;
    }
    if (v > kStickDeadZone) {
        if (inWater) {
            fade(swimming);
        } else if (change && mana >= kRunMinEnergy) {
            fade(run);
            mana -= kRunCost;
        } else {
            change = false;  // out of energy: back to walking
            fade(walk);
            if (mana <= kEnergyCeiling) mana += kRestGain;
        }
        return;
    }
    if (v < -kStickDeadZone) {
        fade(inWater ? swimming : back);
        return;
    }
    fade(inWater ? swimming : idle);
    // The test comes before the addition, so mana can settle slightly above the ceiling: 100
    // becomes 100.06 and then stays.
    if (mana <= kEnergyCeiling) mana += kRestGain;
}

}  // namespace prowl
