#pragma once
// PatrollingAiC: wandering of a mission enemy driven by AIsetC. It wanders only while
// the enemy AI is Idle. Walking legs go at 2 units/s with walkAnimation, fleeing (`Run`,
// set by the civilian controllers) at 4 with movingAnimation; a crocodile plays
// "Swiming Leg" while Enterwater::swim is set. Logic in PatrolBrain.

#include "ai/AIsetC.h"
#include "ai/PatrolBrain.h"
#include "engine/anim/AnimationClip.h"
#include "engine/components/Animator.h"

namespace prowl {

class PatrollingAiC : public PatrolBrain<PatrollingAiC, AIsetC> {
public:
    static constexpr float kWalkSpeed = 2;
    static constexpr float kFleeSpeed = 4;

    float speed = 4;
    eng::Ref<AIsetC> ai;
    int state = 0;
    eng::ClipRef movingAnimation;
    eng::ClipRef walkAnimation;
    eng::ClipRef idleAnimation;
    eng::Ref<eng::GameObject> mainModel;
    float idleDuration = 2;
    float moveDuration = 3;
    float Duration = 0;
    bool useStateMachine = false;
    eng::Ref<eng::Animator> animator;
    bool Run = false;
    float wait = 0;
    int i = 0;

    void RandomTurning() { PatrolBrain::RandomTurning(); }  // by name, for the registry

    // PatrolBrain's customisation points.
    void copyClips(const AIsetC& a);
    bool gateOpen(AIState s) const { return s == AIState::Idle; }
    void legacyLeg(eng::Animation* a);
};

}  // namespace prowl
