#pragma once
// PatrollingAiC: wandering of a mission enemy driven by AIsetC. It wanders only while
// the enemy AI is Idle. Walking legs go at 2 units/s with walkAnimation, fleeing (`Run`,
// set by the civilian controllers) at 4 with movingAnimation; a crocodile plays
// "Swiming Leg" while Enterwater::swim is set. Logic in PatrolBrain.

#include "ai/AIsetC.h"
#include "ai/PatrolBrain.h"
#include "engine/anim/AnimationClip.h"

namespace prowl {

class PatrollingAiC : public PatrolBrain<PatrollingAiC, AIsetC> {
public:
    static constexpr float kWalkSpeed = 2;
    static constexpr float kFleeSpeed = 4;

    // Its own clip; the fields it shares with ownPatrollingAi are PatrolFields.
    eng::ClipRef walkAnimation;

    void RandomTurning() { PatrolBrain::RandomTurning(); }  // by name, for the registry

    // PatrolBrain's customisation points.
    void copyClips(const AIsetC& a);
    bool gateOpen(AIState s) const { return s == AIState::Idle; }
    void legacyLeg(eng::Animation* a);
};

}  // namespace prowl
