#include "ai/ownAI.h"

#include "engine/components/Animation.h"
#include "engine/core/FieldTypes.h"
#include "engine/log/Log.h"

namespace prowl {

PROWL_COMPONENT(ownAI) {
    r.field<&ownAI::mainModel>("mainModel");
    r.field<&ownAI::followTarget>("followTarget").filledAtRunTime("the nearest target in sight");
    r.field<&ownAI::approachDistance>("approachDistance");
    r.field<&ownAI::detectRange>("detectRange");
    r.field<&ownAI::lostSight>("lostSight");
    r.field<&ownAI::speed>("speed");
    r.field<&ownAI::useStateMachine>("useStateMachine");
    r.field<&ownAI::animator>("animator").filledAtRunTime("taken from mainModel when empty");
    r.field<&ownAI::RunAnimation>("RunAnimation");
    r.field<&ownAI::movingAnimation>("movingAnimation");
    r.field<&ownAI::idleAnimation>("idleAnimation");
    r.field<&ownAI::attackAnimation>("attackAnimation");
    r.field<&ownAI::hurtAnimation>("hurtAnimation");
    r.field<&ownAI::flinch>("flinch");
    r.field<&ownAI::stability>("stability");
    r.field<&ownAI::freeze>("freeze");
    r.field<&ownAI::bulletPrefab>("bulletPrefab");
    r.field<&ownAI::attackPoint>("attackPoint");
    r.field<&ownAI::attackCast>("attackCast");
    r.field<&ownAI::attackDelay>("attackDelay");
    r.field<&ownAI::followState>("followState");
    r.field<&ownAI::distance>("distance");
    r.field<&ownAI::atk>("atk");
    r.field<&ownAI::matk>("matk");
    r.field<&ownAI::cancelAttack>("cancelAttack");
    r.field<&ownAI::attacking>("attacking");
    r.field<&ownAI::castSkill>("castSkill");
    r.field<&ownAI::attackVoice>("attackVoice");
    r.field<&ownAI::hurtVoice>("hurtVoice");
    r.method<&ownAI::Flinch>("Flinch");
    r.method<&ownAI::CheckDistance>("CheckDistance");
}

void ownAI::chaseClip(eng::Animation& a) {
    if (RunAnimation) a.crossFade(RunAnimation->name, kFade);
}

std::string ownAI::attackClip() const { return attackAnimation ? attackAnimation->name : std::string(); }

void ownAI::hurtClips(eng::Animation& a) {
    if (hurtAnimation) a.playQueuedNow(hurtAnimation->name);
    if (RunAnimation) a.crossFade(RunAnimation->name, kFade);
    eng::Log::info("hurt");
}

}  // namespace prowl
