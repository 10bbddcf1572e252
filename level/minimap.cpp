/*
 * Rewrites the map object's position from its target once per late update.
 */
#include "level/minimap.h"

#include "engine/core/FieldTypes.h"

namespace prowl {

void minimap::lateUpdate() {
    eng::GameObject* t = target.get();
    // With no target the map stays where it is.
    if (!t) return;
    eng::Vec3 p = transform().position();
    const eng::Vec3 tp = t->transform().position();
    p.x = tp.x;
    p.z = tp.z;
    transform().setPosition(p);
}

PROWL_COMPONENT(minimap) { r.field<&minimap::target>("target"); }

}  // namespace prowl
