/*
 * Kills the player's animal on contact and changes the screen over to failure. One callback does
 * it all in order: read the skin, mark the status dead, hide the animal, spawn the body, set the
 * animal down clear of the bog and switch the panels. The body must be spawned before the animal
 * is moved, because it takes its position and rotation from the animal.
 */
#include "survival/poison.h"

#include "engine/components/Physics.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/store/Stores.h"
#include "level/Hazard.h"
#include "level/Keys.h"
#include "level/StatusC.h"

namespace prowl {

PROWL_COMPONENT(poison) {
    r.field<&poison::setTexture>("setTexture");
    r.field<&poison::deathBody>("deathBody");
    r.field<&poison::Player>("Player").filledAtRunTime("the creature that touches the pool when empty");
    r.field<&poison::gamePlay>("gamePlay").filledByTheScene("the level's panels");
    r.field<&poison::fail>("fail").filledByTheScene("the level's panels");
    r.field<&poison::map>("map").filledByTheScene("the level's panels");
    r.field<&poison::cfpp>("cfpp").filledByTheScene("the level's panels");
    r.field<&poison::score>("score").filledByTheScene("the level's panels");
}

void poison::onTriggerEnter(eng::Collider& other) {
    if (!other.gameObject().compareTag("Player")) return;
    eng::Log::info("dead1");
    // Without a stored choice this gives 0, the first template.
    setTexture = eng::prefs().getInt(keys::SetTexture, 0);
    // The designer links the animal; the object that touched us is the same one.
    eng::GameObject* victim = Player ? Player.get() : &other.gameObject();
    // The bog kills like any other death, so a revive gives back exactly its own health and mana.
    if (StatusC* st = victim->getComponent<StatusC>()) {
        st->health = 0;
        st->dead = true;
        st->death = {DeathCause::Poison};
    }
    victim->setActive(false);
    // The range is tested before the list is indexed. With three templates, 0 to 2 pass, while -1,
    // 3 or an empty slot is logged; the death goes on either way.
    if (setTexture < 0 || setTexture >= static_cast<int>(deathBody.size()) || !deathBody[setTexture]) {
        eng::Log::error("poison: no deathBody template for skin " + std::to_string(setTexture) + "; no body spawned");
    } else {
        eng::instantiate(deathBody[setTexture].get(), victim->transform().position(), victim->transform().rotation());
    }
    if (auto* bog = getComponent<eng::Collider>()) setDownClearOf(*victim, *bog);
    if (fail) fail->setActive(true);
    if (map) map->setActive(false);
    if (cfpp) cfpp->setActive(false);
    if (score) score->setActive(false);
}

}  // namespace prowl
