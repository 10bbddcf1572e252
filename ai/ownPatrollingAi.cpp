/*
 * Supplies the parts of an allied creature's wandering that differ from the enemy's: the clips
 * copied from its ownAI and the set-up of one leg. legacyLeg reads the clip fields that copyClips
 * fills and takes its speeds from the registered Walkspeed and Runspeed, not from constants.
 */
#include "ai/ownPatrollingAi.h"

#include "engine/components/Animation.h"
#include "engine/core/FieldTypes.h"

namespace prowl {

PROWL_COMPONENT(ownPatrollingAi) {
    r.field<&ownPatrollingAi::speed>("speed");
    r.field<&ownPatrollingAi::Walkspeed>("Walkspeed");
    r.field<&ownPatrollingAi::Runspeed>("Runspeed");
    r.field<&ownPatrollingAi::ai>("ai");
    r.field<&ownPatrollingAi::state>("state");
    r.field<&ownPatrollingAi::movingAnimation>("movingAnimation");
    r.field<&ownPatrollingAi::RunAnimation>("RunAnimation");
    r.field<&ownPatrollingAi::idleAnimation>("idleAnimation");
    r.field<&ownPatrollingAi::mainModel>("mainModel");
    r.field<&ownPatrollingAi::idleDuration>("idleDuration");
    r.field<&ownPatrollingAi::Duration>("Duration");
    r.field<&ownPatrollingAi::moveDuration>("moveDuration");
    r.field<&ownPatrollingAi::useStateMachine>("useStateMachine");
    r.field<&ownPatrollingAi::animator>("animator").filledAtRunTime("taken from mainModel when empty");
    r.field<&ownPatrollingAi::wait>("wait");
    r.field<&ownPatrollingAi::Run>("Run");
    r.field<&ownPatrollingAi::i>("i");
    r.method<&ownPatrollingAi::RandomTurning>("RandomTurning");
}

void ownPatrollingAi::copyClips(const ownAI& a) {
    movingAnimation = a.movingAnimation;
    idleAnimation = a.idleAnimation;
    RunAnimation = a.RunAnimation;
}

void ownPatrollingAi::legacyLeg(eng::Animation* a) {
    if (Run) {
        speed = Runspeed;
        // Leaves hardly any rest between fleeing legs; the calm pause survives in `Duration`, from
        // which the walking branch puts it back.
        idleDuration = kFleePause;
        if (a && RunAnimation) a->crossFade(RunAnimation->name, kFade);
        return;  // a fleeing leg leaves `i` as it is
    }
    // Reached only when `Run` is false: a walking leg clears `i` and restores pace and pause after
    // a flight.
    i = 0;
    speed = Walkspeed;
    idleDuration = Duration;
    if (a) a->crossFade(movingAnimation->name, kFade);
}

}  // namespace prowl
