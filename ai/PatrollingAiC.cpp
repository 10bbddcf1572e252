/*
 * Supplies what a mission enemy's wandering adds to the shared patrol logic: the clips it takes
 * over from its AIsetC, and the pace, pause and clip of one leg. copyClips fills the clip fields
 * from which legacyLeg later chooses, with `Run` deciding between walking and fleeing.
 */
#include "ai/PatrollingAiC.h"

#include "engine/components/Animation.h"
#include "engine/core/FieldTypes.h"
#include "survival/Enterwater.h"

namespace prowl {

PROWL_COMPONENT(PatrollingAiC) {
    r.field<&PatrollingAiC::speed>("speed");
    r.field<&PatrollingAiC::ai>("ai");
    r.field<&PatrollingAiC::state>("state");
    r.field<&PatrollingAiC::movingAnimation>("movingAnimation");
    r.field<&PatrollingAiC::walkAnimation>("walkAnimation");
    r.field<&PatrollingAiC::idleAnimation>("idleAnimation");
    r.field<&PatrollingAiC::mainModel>("mainModel");
    r.field<&PatrollingAiC::idleDuration>("idleDuration");
    r.field<&PatrollingAiC::moveDuration>("moveDuration");
    r.field<&PatrollingAiC::Duration>("Duration");
    r.field<&PatrollingAiC::useStateMachine>("useStateMachine");
    r.field<&PatrollingAiC::animator>("animator").filledAtRunTime("taken from mainModel when empty");
    r.field<&PatrollingAiC::Run>("Run");
    r.field<&PatrollingAiC::wait>("wait");
    r.field<&PatrollingAiC::i>("i");
    r.method<&PatrollingAiC::RandomTurning>("RandomTurning");
}

void PatrollingAiC::copyClips(const AIsetC& a) {
    movingAnimation = a.movingAnimation;
    idleAnimation = a.idleAnimation;
    walkAnimation = a.walkAnimation;
}

// Speed and pause are set ahead of the null check, so a leg without an Animation still changes
// pace. Both are rewritten on each call, which is how calming down undoes fleeing.
void PatrollingAiC::legacyLeg(eng::Animation* a) {
    bool swimmingCroc = name() == AIsetC::kSwimName && Enterwater::swim;
    const eng::ClipRef& clip = Run ? movingAnimation : walkAnimation;
    if (Run) {
        speed = kFleeSpeed;
        idleDuration = kFleePause;
    } else {
        speed = kWalkSpeed;
        i = 0;
        // Fleeing overwrites this with 0.1 s, so the calm pause is kept in `Duration`.
        idleDuration = Duration;
    }
    if (!a) return;
    // Swimming outranks both clips; the speed chosen above stays.
    if (swimmingCroc) a->play(AIsetC::kSwimChase);
    else if (clip) a->crossFade(clip->name, kFade);
}

}  // namespace prowl
