#pragma once
// The designer fields and run-time state that the two combat AIs (ownAI and AIsetC) share,
// declared once, and their registration in the order both components list them. Each
// component declares and registers its own two clips where they sit in its list, right
// after `animator`: the clip it chases with and the clip its patrol walks with, named
// differently on each side ("RunAnimation" / "movingAnimation" on ownAI, "movingAnimation" /
// "walkAnimation" on AIsetC).

#include <type_traits>

#include "ai/AIState.h"
#include "engine/anim/AnimationClip.h"
#include "engine/audio/AudioClip.h"
#include "engine/components/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Reflect.h"

namespace prowl {

struct CombatFields {
    eng::Ref<eng::GameObject> mainModel;
    eng::Ref<eng::GameObject> followTarget;
    float approachDistance = 2;
    float detectRange = 15;
    float lostSight = 100;
    float speed = 4;
    bool useStateMachine = false;
    eng::Ref<eng::Animator> animator;
    eng::ClipRef idleAnimation;
    eng::ClipRef attackAnimation;
    eng::ClipRef hurtAnimation;
    bool flinch = false;
    bool stability = false;
    bool freeze = false;
    eng::Ref<eng::GameObject> bulletPrefab;
    eng::Ref<eng::GameObject> attackPoint;
    float attackCast = 0.3f;
    float attackDelay = 0.5f;
    AIState followState = AIState::Idle;
    // Runtime state (kept public so traces and the patrol can read it).
    float distance = 0;
    int atk = 0;
    int matk = 0;
    bool cancelAttack = false;
    bool attacking = false;
    bool castSkill = false;
    eng::AudioClipRef attackVoice;
    eng::AudioClipRef hurtVoice;
};

// Registers C's combat fields in order; `ownClips(r)` registers C's two clips after
// `animator`. `followTargetFrom` says where C's target comes from while the game runs.
template <class C, class OwnClips>
void registerCombatFields(eng::TypeBuilder<C>& r, const char* followTargetFrom, OwnClips ownClips) {
    static_assert(std::is_base_of_v<CombatFields, C>);
    r.template field<&C::mainModel>("mainModel");
    r.template field<&C::followTarget>("followTarget").filledAtRunTime(followTargetFrom);
    r.template field<&C::approachDistance>("approachDistance");
    r.template field<&C::detectRange>("detectRange");
    r.template field<&C::lostSight>("lostSight");
    r.template field<&C::speed>("speed");
    r.template field<&C::useStateMachine>("useStateMachine");
    r.template field<&C::animator>("animator").filledAtRunTime("taken from mainModel when empty");
    ownClips(r);
    r.template field<&C::idleAnimation>("idleAnimation");
    r.template field<&C::attackAnimation>("attackAnimation");
    r.template field<&C::hurtAnimation>("hurtAnimation");
    r.template field<&C::flinch>("flinch");
    r.template field<&C::stability>("stability");
    r.template field<&C::freeze>("freeze");
    r.template field<&C::bulletPrefab>("bulletPrefab");
    r.template field<&C::attackPoint>("attackPoint");
    r.template field<&C::attackCast>("attackCast");
    r.template field<&C::attackDelay>("attackDelay");
    r.template field<&C::followState>("followState");
    r.template field<&C::distance>("distance");
    r.template field<&C::atk>("atk");
    r.template field<&C::matk>("matk");
    r.template field<&C::cancelAttack>("cancelAttack");
    r.template field<&C::attacking>("attacking");
    r.template field<&C::castSkill>("castSkill");
    r.template field<&C::attackVoice>("attackVoice");
    r.template field<&C::hurtVoice>("hurtVoice");
}

}  // namespace prowl
