#include "survival/energy.h"

#include "engine/components/Physics.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Statics.h"
#include "engine/log/Log.h"

namespace prowl {

PROWL_COMPONENT(energy) {}
PROWL_STATICS_RESET(energy, { energy::fuel = false; });
PROWL_STATICS_KEEP(energy, { k.keep("fuel", energy::fuel); });

void energy::start() { fuel = false; }

void energy::onTriggerEnter(eng::Collider& other) {
    if (!other.gameObject().compareTag("Player")) return;
    fuel = true;
    eng::Log::info(fuel ? "True" : "False");
}

}  // namespace prowl
