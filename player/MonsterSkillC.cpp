/*
 * Casts an enemy's special skills on a timer, split between a per-frame counter and two routines.
 * The warm-up routine sets begin; from then on update adds frame time to wait and launches a cast
 * routine once wait reaches delay. The cast routine holds onSkill until both of its waits are
 * over, which stops the counter, so delay runs from the end of one cast to the next attempt.
 */
#include "player/MonsterSkillC.h"

#include "ai/AIsetC.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "level/StatusC.h"

namespace prowl {

PROWL_RECORD(SkillSetting) {
    r.field<&SkillSetting::skillName>("skillName");
    r.field<&SkillSetting::skillPrefab>("skillPrefab");
    r.field<&SkillSetting::skillAnimation>("skillAnimation");
    r.field<&SkillSetting::castEffect>("castEffect");
    r.field<&SkillSetting::castTime>("castTime");
    r.field<&SkillSetting::delayTime>("delayTime");
}

PROWL_COMPONENT(MonsterSkillC) {
    r.field<&MonsterSkillC::mainModel>("mainModel");
    r.field<&MonsterSkillC::skillDistance>("skillDistance");
    r.field<&MonsterSkillC::delay>("delay");
    r.field<&MonsterSkillC::begin>("begin");
    r.field<&MonsterSkillC::onSkill>("onSkill");
    r.field<&MonsterSkillC::wait>("wait");
    r.field<&MonsterSkillC::eff>("eff").filledAtRunTime("the effect spawned by the skill");
    r.field<&MonsterSkillC::skillSet>("skillSet");
}

void MonsterSkillC::start() {
    if (!mainModel) mainModel = &gameObject();
    startRoutine(Begin());
}

eng::Routine MonsterSkillC::Begin() {
    co_await eng::Seconds(kWarmUp);
    begin = true;
}

void MonsterSkillC::update() {
    if (!begin || onSkill) return;
    if (wait >= delay) {
        startRoutine(UseSkill());
        // Reset even if the routine gives up at once, so a frozen monster tries again only after
        // another full delay.
        wait = 0;
    } else {
        wait += eng::time().deltaTime;
    }
}

eng::Routine MonsterSkillC::UseSkill() {
    if (StatusC* st = getComponent<StatusC>(); st && st->freeze) co_return;
    AIsetC* ai = getComponent<AIsetC>();
    if (!ai || skillSet.empty()) {
        // Checked before casting starts, so a broken set-up never leaves onSkill stuck on.
        if (!warnedNoAI_)
            eng::Log::error("MonsterSkillC on '" + gameObject().name() +
                            (ai ? "': skillSet is empty" : "': no AIsetC to cast with") + "; no skills cast");
        warnedNoAI_ = true;
        co_return;
    }

    size_t k = 0;
    // A single entry needs no draw; k stays 0.
    if (skillSet.size() > 1) k = static_cast<size_t>(eng::Random::global().range(0, static_cast<int>(skillSet.size())));
    // A copy: the entry must not change under the waits below.
    const SkillSetting skill = skillSet[k];

    // Set only after the checks that can leave early, since the end of this routine is what clears
    // it.
    onSkill = true;
    if (skill.castEffect) {
        eng::Transform& at = mainModel ? mainModel->transform() : transform();
        eff = eng::instantiate(skill.castEffect.get(), at.position(), at.rotation());
        // Parented after being placed, so the effect travels with the monster while it casts.
        if (eff) eff->transform().setParent(&transform());
    }
    ai->ActivateSkill(skill.skillPrefab, skill.castTime, skill.delayTime,
                      skill.skillAnimation ? skill.skillAnimation->name : std::string(), skillDistance);

    // The two waits mirror the times handed to the AI. With the defaults onSkill holds for 0.5 +
    // 1.5 = 2 seconds, and the effect goes after the first 0.5.
    co_await eng::Seconds(skill.castTime);
    if (eff) eng::destroy(eff.get());
    co_await eng::Seconds(skill.delayTime);
    onSkill = false;
}

}  // namespace prowl
