#pragma once
// ownPatrollingAi: wandering of a creature driven by ownAI (civilians' creatures). It
// keeps wandering while its ownAI is Idle or Moving, so a chase and the wander both move
// the creature. Walking legs use Walkspeed and movingAnimation; fleeing (`Run`, set by
// InocentHuman / idleinocent) uses Runspeed and RunAnimation. Logic in PatrolBrain.

#include "ai/PatrolBrain.h"
#include "ai/ownAI.h"
#include "engine/anim/AnimationClip.h"

namespace prowl {

class ownPatrollingAi : public PatrolBrain<ownPatrollingAi, ownAI> {
public:
    // Its own speeds and clip; the fields it shares with PatrollingAiC are PatrolFields.
    float Walkspeed = 4;
    float Runspeed = 4;
    eng::ClipRef RunAnimation;

    void RandomTurning() { PatrolBrain::RandomTurning(); }  // by name, for the registry

    // PatrolBrain's customisation points.
    void copyClips(const ownAI& a);
    bool gateOpen(AIState s) const { return s == AIState::Idle || s == AIState::Moving; }
    void legacyLeg(eng::Animation* a);
};

}  // namespace prowl
