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

namespace eng {
class Collider;
}

namespace prowl {

struct TaggedColliders;  // what the target search keeps of one tag list (AIsetC.cpp)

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

    // Its own clips; the fields it shares with ownAI are CombatFields.
    eng::ClipRef movingAnimation;  // chasing, and the patrol's fleeing legs
    eng::ClipRef walkAnimation;    // the patrol's walking legs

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
    // The world's lists of the objects the search looks for, looked up once.
    const std::vector<eng::GameObject*>* players_ = nullptr;
    const std::vector<eng::GameObject*>* allies_ = nullptr;
    TaggedColliders* playerColliders_ = nullptr;
    TaggedColliders* allyColliders_ = nullptr;
};

}  // namespace prowl
