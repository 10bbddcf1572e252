/*
 * Damages objects tagged Player as they enter the trigger and ignores everything else; a player
 * without StatusC is logged instead of hurt.
 */
#include "player/DamageAreaC.h"

#include "engine/components/Physics.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "level/Hazard.h"
#include "level/StatusC.h"

namespace prowl {

PROWL_COMPONENT(DamageAreaC) { r.field<&DamageAreaC::damage>("damage"); }

void DamageAreaC::onTriggerEnter(eng::Collider& other) {
    eng::GameObject& who = other.gameObject();
    if (!who.compareTag("Player")) return;
    if (StatusC* st = who.getComponent<StatusC>()) {
        // The damage must come before the dead test below, which relies on its result to decide
        // whether the player is moved out.
        st->OnDamage(damage, kElement, {DeathCause::Hazard});
        // A fallen player is revived where it fell, not inside the thorns again.
        if (st->dead)
            if (auto* area = getComponent<eng::Collider>()) setDownClearOf(who, *area);
    } else
        eng::Log::error("DamageAreaC on '" + gameObject().name() + "': player '" + who.name() +
                        "' has no StatusC; no damage dealt");
}

}  // namespace prowl
