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

namespace prowl {

class ownAI : public CombatBrain<ownAI> {
public:
    static constexpr bool kTurnWhileChasing = false;
    static constexpr const char* kAttackTag = "Ally";
    static constexpr const char* kSkillTag = "Civilian";

    // Its own clips; the fields it shares with AIsetC are CombatFields.
    eng::ClipRef RunAnimation;     // chasing, and the patrol's fleeing legs
    eng::ClipRef movingAnimation;  // the patrol's walking legs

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
