/*
 * Pays once, in start; an unset player is looked up by tag, and if there is no player or no
 * StatusC, nothing is paid.
 */
#include "level/GainEXPC.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/World.h"
#include "level/StatusC.h"

namespace prowl {

PROWL_COMPONENT(GainEXPC) {
    r.field<&GainEXPC::expGain>("expGain");
    r.field<&GainEXPC::player>("player");
}

void GainEXPC::start() {
    if (!player) player = eng::findWithTag("Player");
    if (!player) return;
    if (StatusC* status = player->getComponent<StatusC>()) status->gainEXP(expGain);
}

}  // namespace prowl
