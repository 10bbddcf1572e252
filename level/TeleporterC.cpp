/*
 * Sends the player to another scene once two checks pass: the scene is in the build list and its
 * ownership preference, if there is one, reads 1. The trigger path also records where to arrive,
 * in the player's StatusC and in the static arrivalPoint, before it loads the scene. The button
 * path runs the same checks and loads without recording a point.
 */
#include "level/TeleporterC.h"

#include "engine/components/Physics.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/store/Stores.h"
#include "level/StatusC.h"
#include "level/gameplay.h"

namespace prowl {

PROWL_COMPONENT(TeleporterC) {
    r.field<&TeleporterC::teleportToMap>("teleportToMap");
    r.field<&TeleporterC::spawnPointName>("spawnPointName");
    r.field<&TeleporterC::ownedKey>("ownedKey");
    r.field<&TeleporterC::lockedMessage>("lockedMessage");
    r.method<&TeleporterC::ChangeMap>("ChangeMap");
}

// The map name is scene data; it may only pick a scene we ship, never reach a file of
// its own choosing.
bool TeleporterC::mapAllowed() const {
    // A negative index means the name is not in the build list.
    if (eng::world().buildIndexOf(teleportToMap) >= 0) return true;
    eng::Log::error("TeleporterC on '" + gameObject().name() + "': '" + teleportToMap +
                    "' is not a scene of the build list; teleport refused");
    return false;
}

bool TeleporterC::mapOpen() const {
    // An unset preference reads as 0, so a gate with a key stays shut until exactly 1 is stored.
    if (ownedKey.empty() || eng::prefs().getInt(ownedKey, 0) == 1) return true;
    eng::Log::info("TeleporterC on '" + gameObject().name() + "': '" + teleportToMap + "' is not owned");
    // The controller may be absent; the refusal is then logged without a notice.
    if (gameplay* level = gameplay::ins.get()) level->ShowNotice(lockedMessage);
    return false;
}

void TeleporterC::onTriggerEnter(eng::Collider& other) {
    eng::GameObject& who = other.gameObject();
    if (!who.compareTag("Player")) return;
    // The order matters: an unknown map is refused with an error before ownership is looked at, so
    // it never produces a locked notice.
    if (!mapAllowed() || !mapOpen()) return;
    if (StatusC* st = who.getComponent<StatusC>()) st->spawnPointName = spawnPointName;
    else eng::Log::error("TeleporterC: player '" + who.name() + "' has no StatusC; its spawn point is not recorded");
    arrivalPoint = spawnPointName;
    eng::world().loadScene(teleportToMap);
}

void TeleporterC::ChangeMap() {
    if (mapAllowed() && mapOpen()) eng::world().loadScene(teleportToMap);
}

PROWL_STATIC(TeleporterC, arrivalPoint);
// Clearing the name keeps a leftover arrival from moving a player in a later, unrelated start.
PROWL_STATICS_RESET(TeleporterC, { TeleporterC::arrivalPoint.clear(); });

}  // namespace prowl
