#pragma once
// ownPatrollingAi: wandering of a creature driven by ownAI (civilians' creatures). It
// keeps wandering while its ownAI is Idle or Moving, so a chase and the wander both move
// the creature. Walking legs use Walkspeed and movingAnimation; fleeing (`Run`, set by
// InocentHuman / idleinocent) uses Runspeed and RunAnimation. Logic in PatrolBrain.

#include "ai/PatrolBrain.h"
#include "ai/ownAI.h"
#include "engine/anim/AnimationClip.h"
#include "engine/components/Animator.h"

namespace prowl {

class ownPatrollingAi : public PatrolBrain<ownPatrollingAi, ownAI> {
public:
    float speed = 4;
    float Walkspeed = 4;
    float Runspeed = 4;
    eng::Ref<ownAI> ai;
    int state = 0;
    eng::ClipRef movingAnimation;
    eng::ClipRef RunAnimation;
    eng::ClipRef idleAnimation;
    eng::Ref<eng::GameObject> mainModel;
    float idleDuration = 2;
    float Duration = 0;
    float moveDuration = 3;
    bool useStateMachine = false;
    eng::Ref<eng::Animator> animator;
    float wait = 0;
    bool Run = false;
    int i = 0;

    void RandomTurning() { PatrolBrain::RandomTurning(); }  // by name, for the registry

    // PatrolBrain's customisation points.
    void copyClips(const ownAI& a);
    bool gateOpen(AIState s) const { return s == AIState::Idle || s == AIState::Moving; }
    void legacyLeg(eng::Animation* a);
};

}  // namespace prowl
