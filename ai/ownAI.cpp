/*
 * Supplies the clips with which an allied creature's combat AI shows chasing, attacking and
 * flinching, and registers its own two clip fields among the shared ones.
 */
#include "ai/ownAI.h"

#include "engine/components/Animation.h"
#include "engine/core/FieldTypes.h"
#include "engine/log/Log.h"

namespace prowl {

PROWL_COMPONENT(ownAI) {
    registerCombatFields(r, "the nearest target in sight", [](eng::TypeBuilder<ownAI>& own) {
        own.field<&ownAI::RunAnimation>("RunAnimation");
        own.field<&ownAI::movingAnimation>("movingAnimation");
    });
    r.method<&ownAI::Flinch>("Flinch");
    r.method<&ownAI::CheckDistance>("CheckDistance");
}

void ownAI::chaseClip(eng::Animation& a) {
    if (RunAnimation) a.crossFade(RunAnimation->name, kFade);
}

// An unset clip yields an empty name.
std::string ownAI::attackClip() const { return attackAnimation ? attackAnimation->name : std::string(); }

// Each clip is tested on its own, so an unset one is skipped and the log line still appears.
void ownAI::hurtClips(eng::Animation& a) {
    if (hurtAnimation) a.playQueuedNow(hurtAnimation->name);
    if (RunAnimation) a.crossFade(RunAnimation->name, kFade);
    eng::Log::info("hurt");
}

}  // namespace prowl
