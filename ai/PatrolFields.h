#pragma once
// The fields that the two patrol components (ownPatrollingAi next to ownAI, PatrollingAiC
// next to AIsetC) share, declared once; AI is the combat AI the patrol waits on. Each
// component declares its own clip and speeds and registers all of its fields itself,
// because the two list them in different orders.

#include "engine/anim/AnimationClip.h"
#include "engine/components/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace prowl {

template <class AI>
struct PatrolFields {
    float speed = 4;
    eng::Ref<AI> ai;
    int state = 0;
    eng::ClipRef movingAnimation;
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
};

}  // namespace prowl
