#pragma once
// AIsetC: the enemy AI of mission creatures. Same state machine as ownAI (CombatBrain);
// what makes it the enemy: it tags itself "Enemy", searches every frame for the nearest
// "Player" or "Ally" collider (within detectRange, widened by lostSight + 3 while hurt),
// turns towards its target while chasing, and its payloads carry "Enemy". A creature
// named "crocodile" uses the swimming clips while Enterwater::swim is set.
// The player spawner and the mission controller set/clear `followTarget`; monster skills
// call ActivateSkill; PatrollingAiC wanders while it is Idle; civilians toggle it.

#include <vector>

#include "ai/CombatBrain.h"
#include "engine/anim/AnimationClip.h"
#include "engine/audio/AudioClip.h"
#include "engine/components/Animator.h"

namespace eng {
class Collider;
}

namespace prowl {

class AIsetC : public CombatBrain<AIsetC> {
public:
    static constexpr bool kTurnWhileChasing = true;
    static constexpr const char* kAttackTag = "Enemy";
    static constexpr const char* kSkillTag = "Enemy";
    static constexpr float kHurtSearchExtra = 3;  // added to lostSight while hurt
    static constexpr int kHurtLayer = 10;         // the hurt clip plays over the others
    static constexpr const char* kSwimName = "crocodile";
    static constexpr const char* kSwimChase = "Swiming Leg";
    static constexpr const char* kSwimAttack = "Swiming Attack";

    eng::Ref<eng::GameObject> mainModel;
    eng::Ref<eng::GameObject> followTarget;
    float approachDistance = 2;
    float detectRange = 15;
    float lostSight = 100;
    float speed = 4;
    bool useStateMachine = false;
    eng::Ref<eng::Animator> animator;
    eng::ClipRef movingAnimation;
    eng::ClipRef walkAnimation;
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
    void beforeStart();
    void afterStart(eng::Animation* a);
    void beforeFrame();
    void chaseClip(eng::Animation& a);
    std::string attackClip() const;
    void hurtClips(eng::Animation& a);

private:
    bool swimming() const;
    std::vector<eng::Collider*> hits_;  // reused by the per-frame search
};

}  // namespace prowl
