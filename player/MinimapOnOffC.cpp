/*
 * Hands a follow target to the minimap component on the minimapCam object, and does nothing when
 * either is absent.
 */
#include "player/MinimapOnOffC.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "level/minimap.h"

namespace prowl {

PROWL_COMPONENT(MinimapOnOffC) { r.field<&MinimapOnOffC::minimapCam>("minimapCam"); }

void MinimapOnOffC::setFollowTarget(eng::GameObject* target) {
    if (!minimapCam) return;
    if (auto* map = minimapCam->getComponent<minimap>()) map->setTarget(target);
}

}  // namespace prowl
