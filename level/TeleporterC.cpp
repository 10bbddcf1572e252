#include "level/TeleporterC.h"

#include "engine/components/Physics.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "level/StatusC.h"

namespace prowl {

PROWL_COMPONENT(TeleporterC) {
    r.field<&TeleporterC::teleportToMap>("teleportToMap");
    r.field<&TeleporterC::spawnPointName>("spawnPointName");
    r.method<&TeleporterC::ChangeMap>("ChangeMap");
}

// The map name is scene data; it may only pick a scene we ship, never reach a file of
// its own choosing.
bool TeleporterC::mapAllowed() const {
    if (eng::world().buildIndexOf(teleportToMap) >= 0) return true;
    eng::Log::error("TeleporterC on '" + gameObject().name() + "': '" + teleportToMap +
                    "' is not a scene of the build list; teleport refused");
    return false;
}

void TeleporterC::onTriggerEnter(eng::Collider& other) {
    eng::GameObject& who = other.gameObject();
    if (!who.compareTag("Player")) return;
    if (!mapAllowed()) return;
    if (StatusC* st = who.getComponent<StatusC>()) st->spawnPointName = spawnPointName;
    else eng::Log::error("TeleporterC: player '" + who.name() + "' has no StatusC; its spawn point is not recorded");
    arrivalPoint = spawnPointName;
    eng::world().loadScene(teleportToMap);
}

void TeleporterC::ChangeMap() {
    if (mapAllowed()) eng::world().loadScene(teleportToMap);
}

PROWL_STATICS_RESET(TeleporterC, { TeleporterC::arrivalPoint.clear(); });
PROWL_STATICS_KEEP(TeleporterC, { k.keep("arrivalPoint", TeleporterC::arrivalPoint); });

}  // namespace prowl
