/*
 * Keeps one static flag up to date from the callbacks of every water volume, so readers need no
 * link to a particular volume.
 */
#include "survival/Enterwater.h"

#include "engine/components/Physics.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/Statics.h"

namespace prowl {

PROWL_COMPONENT(Enterwater) {}

PROWL_STATIC(Enterwater, swim);
PROWL_STATICS_RESET(Enterwater, { Enterwater::swim = false; });

void Enterwater::onTriggerStay(eng::Collider& other) {
    // Runs for as long as the contact lasts, so a creature still inside raises the flag again
    // after another's exit.
    if (other.gameObject().compareTag("Enemy")) swim = true;
}

void Enterwater::onTriggerExit(eng::Collider& other) {
    if (other.gameObject().compareTag("Enemy")) swim = false;
}

}  // namespace prowl
