/*
 * Resolves the scene reference once in `start` and polls a shared flag in `update`; the logging
 * doesn't depend on what the lookup found.
 */
#include "effects/destroy.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "survival/eatgameplay.h"

namespace prowl {

PROWL_COMPONENT(destroy) { r.field<&destroy::explode>("explode"); }

void destroy::start() { explode = eng::findObjectOfType<ExplodeOnClick>(); }

void destroy::update() {
    if (eatgameplay::brokeEnemy) eng::Log::info(gameObject().name());
}

}  // namespace prowl
