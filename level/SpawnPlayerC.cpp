/*
 * Decides at level start whether to reuse a player already in the scene or create one. start()
 * looks for the "Player" tag once and hands over to one of two exclusive paths. The reuse path
 * takes a pending name from TeleporterC::arrivalPoint, stores it in the animal's StatusC and moves
 * the animal to the object of that name. The creation path copies the template, then hands the
 * copy to the camera and to the enemies as their target.
 */
#include "level/SpawnPlayerC.h"

#include <vector>

#include "ai/AIsetC.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/Gui.h"
#include "engine/log/Log.h"
#include "level/StatusC.h"
#include "level/TeleporterC.h"
#include "player/ARPGcameraC.h"
#include "player/AttackTriggerC.h"

namespace prowl {

PROWL_COMPONENT(SpawnPlayerC) {
    r.field<&SpawnPlayerC::player>("player");
    r.field<&SpawnPlayerC::mainCam>("mainCam");
}

void SpawnPlayerC::start() {
    if (eng::GameObject* present = eng::findWithTag("Player")) placeExisting(*present);
    else spawnFresh();
}

void SpawnPlayerC::placeExisting(eng::GameObject& present) {
    if (StatusC* st = present.getComponent<StatusC>()) {
        // Arriving through a teleporter: this map's own animal takes the recorded point.
        if (!TeleporterC::arrivalPoint.empty()) {
            // The pending name replaces whatever spawnPointName this animal had. Clearing the
            // static uses it up, so a later start with nothing pending falls back to the animal's
            // own spawnPointName.
            st->spawnPointName = TeleporterC::arrivalPoint;
            TeleporterC::arrivalPoint.clear();
        }
        // No such point in this scene: the player simply stays where it is.
        if (eng::GameObject* point = eng::find(st->spawnPointName))
            present.transform().setPositionAndRotation(point->transform().position(), point->transform().rotation());
    }
    AttackTriggerC* atk = present.getComponent<AttackTriggerC>();
    // An animal without a camera of its own leaves the scene's cameras alone; removing them here
    // would leave no view.
    if (!atk || !atk->Maincam) return;
    // The scene brings its own camera; the travelling player's camera wins.
    std::vector<eng::GameObject*> cams;
    eng::findAllWithTag("MainCamera", cams);
    for (eng::GameObject* cam : cams)
        if (cam != atk->Maincam.get()) eng::destroy(cam);
}

void SpawnPlayerC::spawnFresh() {
    if (!player) {
        eng::Log::error("SpawnPlayerC on '" + gameObject().name() + "': no player template set; nobody spawned");
        return;
    }
    // The copy appears at this object's own position and rotation; no spawn point name is
    // consulted on this path.
    eng::GameObject* fresh = eng::instantiate(player.get(), transform().position(), transform().rotation());
    if (!fresh) return;

    mainCam = eng::findWithTag("MainCamera");
    if (mainCam)
        if (auto* cam = mainCam->getComponent<ARPGcameraC>()) cam->target = fresh;
    eng::cursor::setLockState(eng::CursorLock::Locked);

    std::vector<eng::GameObject*> enemies;
    eng::findAllWithTag("Enemy", enemies);
    for (eng::GameObject* e : enemies) {
        // Each enemy needs its target set here, because the copy did not exist before this call.
        if (auto* ai = e->getComponent<AIsetC>()) ai->followTarget = fresh;
        else eng::Log::error("SpawnPlayerC: enemy '" + e->name() + "' has no AIsetC; it is not pointed at the player");
    }
}

}  // namespace prowl
