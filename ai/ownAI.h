#pragma once
// ownAI: combat AI of allied creatures, civilians' creatures and wandering fighters.
// It chases `followTarget` (set by the scene), stops at `approachDistance` to attack
// with a wound-up payload, flinches when a payload hits it ("Flinch" message) and
// gives up (health restored) at `lostSight`. The state machine itself is CombatBrain,
// shared with the enemy AI AIsetC; what is ownAI's own: chasing plays `RunAnimation`,
// attack payloads are "Ally", skill payloads "Civilian", a flinch logs "hurt".
// ownPatrollingAi reads its clips and state; InocentHuman switches it on and off.

#include "ai/CombatBrain.h"
#include "engine/anim/AnimationClip.h"
#include "engine/audio/AudioClip.h"
#include "engine/components/Animator.h"

namespace prowl {

class ownAI : public CombatBrain<ownAI> {
public:
    static constexpr bool kTurnWhileChasing = false;
    static constexpr const char* kAttackTag = "Ally";
    static constexpr const char* kSkillTag = "Civilian";

    eng::Ref<eng::GameObject> mainModel;
    eng::Ref<eng::GameObject> followTarget;
    float approachDistance = 2;
    float detectRange = 15;
    float lostSight = 100;
    float speed = 4;
    bool useStateMachine = false;
    eng::Ref<eng::Animator> animator;
    eng::ClipRef RunAnimation;
    eng::ClipRef movingAnimation;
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

    // By-name entry points (the registry needs them declared on this class).
    void Flinch(eng::Vec3 dir) { CombatBrain::Flinch(dir); }
    void CheckDistance() { CombatBrain::CheckDistance(); }

    // CombatBrain's customisation points.
    void beforeStart() {}
    void afterStart(eng::Animation*) {}
    void beforeFrame() {}
    void chaseClip(eng::Animation& a);
    std::string attackClip() const;
    void hurtClips(eng::Animation& a);
};

}  // namespace prowl
