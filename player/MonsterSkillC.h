#pragma once
// MonsterSkillC: gives an enemy (AIsetC on the same object) a repertoire of special skills.
// After a 1.5 s warm-up (Begin) it counts frame time while no skill runs; every `delay`
// seconds UseSkill picks one entry of `skillSet`, shows its cast effect on `mainModel` for
// the entry's castTime and asks the AI to cast it (AIsetC::ActivateSkill). A frozen
// monster (StatusC::freeze) skips the attempt.

#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace prowl {

struct SkillSetting {
    std::string skillName = "";
    eng::Ref<eng::GameObject> skillPrefab;
    eng::ClipRef skillAnimation;
    eng::Ref<eng::GameObject> castEffect;
    float castTime = 0.5f;
    float delayTime = 1.5f;
};

class MonsterSkillC : public eng::Component {
public:
    static constexpr float kWarmUp = 1.5f;  // seconds after start before counting begins

    eng::Ref<eng::GameObject> mainModel;
    float skillDistance = 4.5f;
    float delay = 2;
    bool begin = false;
    bool onSkill = false;
    float wait = 0;
    eng::Ref<eng::GameObject> eff;
    std::vector<SkillSetting> skillSet = std::vector<SkillSetting>(1);

    void start() override;
    void update() override;

    eng::Routine Begin();
    eng::Routine UseSkill();

private:
    bool warnedNoAI_ = false;
};

}  // namespace prowl
