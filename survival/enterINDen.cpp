/*
 * Turns the player's entering and leaving into a flag that others can poll.
 */
#include "survival/enterINDen.h"

#include "engine/components/Physics.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Statics.h"

namespace prowl {

PROWL_COMPONENT(enterINDen) {}

PROWL_STATIC(enterINDen, denEntrance);
PROWL_STATICS_RESET(enterINDen, { enterINDen::denEntrance = false; });

void enterINDen::onTriggerEnter(eng::Collider& other) {
    if (other.gameObject().compareTag("Player")) denEntrance = true;
}

void enterINDen::onTriggerExit(eng::Collider& other) {
    // Without the tag check, another creature walking out would close the panel on a player still
    // inside.
    if (other.gameObject().compareTag("Player")) denEntrance = false;
}

}  // namespace prowl
