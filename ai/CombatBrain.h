#pragma once
// CombatBrain: the chase / attack / flinch state machine that ownAI (allies, civilians,
// wandering creatures) and AIsetC (mission enemies) both run. It is a CRTP base that holds
// the fields both share (CombatFields, registered by registerCombatFields); the concrete
// component declares its own two clips and supplies the few things that differ between
// the two sides:
//
//   void beforeStart();            first step of start (the enemy tags itself)
//   void afterStart(eng::Animation*); last step of start (the enemy layers its hurt clip)
//   void beforeFrame();            before the per-frame logic (the enemy's target search)
//   void chaseClip(eng::Animation&);   "run on" without the state machine
//   std::string attackClip() const;    clip of an attack without the state machine
//   void hurtClips(eng::Animation&);   clips (and log) of a flinch without the state machine
//   static constexpr bool kTurnWhileChasing;
//   static constexpr const char* kAttackTag;  shooter tag of attack payloads
//   static constexpr const char* kSkillTag;   shooter tag of skill payloads
//
// The template's members are instantiated for the two components in CombatBrain.cpp.

#include <string>

#include "ai/AIState.h"
#include "ai/CombatFields.h"
#include "engine/anim/AnimationClip.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/math/Vec.h"

namespace eng {
class Animation;
class CharacterController;
}  // namespace eng

namespace prowl {

class StatusC;

template <class D>
class CombatBrain : public eng::Component, public CombatFields {
public:
    static constexpr float kFlinchTime = 0.2f;    // length of a hit reaction, seconds
    static constexpr float kMaxNoticeHeight = 4;  // an unhurt idle creature ignores targets higher/lower
    static constexpr float kFade = 0.2f;          // clip cross-fade, seconds

    void start() override;
    void update() override;

    // The target's x and z at the creature's own height.
    eng::Vec3 GetDestination() const;
    // Reached through the "Flinch" message of a payload; the direction is not used.
    void Flinch(eng::Vec3 dir);
    void CheckDistance();
    // Monster skills' entry point; the creature's own attackCast and attackDelay are used,
    // not the times passed in.
    void ActivateSkill(eng::Ref<eng::GameObject> skill, float castTime, float delay, std::string anim, float dist);

    eng::Routine KnockBack();
    eng::Routine Attack();
    eng::Routine UseSkill(eng::Ref<eng::GameObject> skill, float castTime, float delay, std::string anim, float dist);

protected:
    D& self() { return static_cast<D&>(*this); }
    const D& self() const { return static_cast<const D&>(*this); }

    StatusC* status() const { return status_.get(); }
    bool hurt() const;
    eng::Animation* legacy() const;
    void runOn();
    void runOff();
    void beginChase();
    void faceTarget();
    void playAction(const std::string& name);
    void playVoice(const eng::AudioClipRef& clip);
    void spawnPayload(const eng::GameObject* prefab, const char* shooterTag);

private:
    eng::Ref<StatusC> status_;
    eng::Ref<eng::CharacterController> controller_;
};

}  // namespace prowl
