#include "level/SpawnPetC.h"

#include "ai/AIfriendC.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "level/BulletStatusC.h"
#include "level/StatusC.h"
#include "player/AttackTriggerC.h"

namespace prowl {

PROWL_COMPONENT(SpawnPetC) {
    r.field<&SpawnPetC::petPrefab>("petPrefab");
    r.field<&SpawnPetC::additionY>("additionY");
}

void SpawnPetC::start() {
    summon();
    // The payload is only the carrier of the summon, whether or not it worked.
    eng::destroy(&gameObject());
}

void SpawnPetC::summon() {
    const std::string who = "SpawnPetC on '" + gameObject().name() + "': ";
    BulletStatusC* payload = getComponent<BulletStatusC>();
    eng::GameObject* summoner = payload ? payload->shooter.get() : nullptr;
    if (!summoner) {
        eng::Log::error(who + "the payload has no shooter; no pet summoned");
        return;
    }
    AttackTriggerC* atk = summoner->getComponent<AttackTriggerC>();
    if (!atk) {
        eng::Log::error(who + "summoner '" + summoner->name() + "' has no AttackTriggerC; no pet summoned");
        return;
    }
    if (!petPrefab) {
        eng::Log::error(who + "no petPrefab set; no pet summoned");
        return;
    }

    if (atk->pet)
        if (StatusC* old = atk->pet->getComponent<StatusC>()) {
            // The old pet falls: a companion's Death leaves it in the level, and at 0 health it is
            // down (AIfriendC), so summoning again replaces the pet instead of adding one more.
            old->health = 0;
            old->dead = true;
            old->Death();
        }

    eng::Vec3 at = transform().position() + eng::Vec3{0, additionY, 0};
    eng::GameObject* pet = eng::instantiate(petPrefab.get(), at, summoner->transform().rotation());
    if (!pet) return;
    if (auto* ai = pet->getComponent<AIfriendC>()) ai->master = summoner;
    else eng::Log::error(who + "pet '" + pet->name() + "' has no AIfriendC; it will not follow its master");
    atk->pet = pet;
}

}  // namespace prowl
