/*
 * Raises a static flag when the player touches the pickup; leaving the volume does not lower it.
 */
#include "survival/energy.h"

#include "engine/components/Physics.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Statics.h"
#include "engine/log/Log.h"

namespace prowl {

PROWL_COMPONENT(energy) {}
PROWL_STATIC(energy, fuel);
PROWL_STATICS_RESET(energy, { energy::fuel = false; });

// The flag is shared, so a pickup that starts clears it for all of them.
void energy::start() { fuel = false; }

void energy::onTriggerEnter(eng::Collider& other) {
    if (!other.gameObject().compareTag("Player")) return;
    fuel = true;
    eng::Log::info(fuel ? "True" : "False");
}

}  // namespace prowl
