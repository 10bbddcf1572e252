/*
 * Picks one offset in `awake` and adds it to every uv of the mesh, so the shift is relative to the
 * coordinates already there. A random flag replaces the fixed offset of its axis instead of adding
 * to it.
 */
#include "effects/ShiftUV.h"

#include "engine/components/Rendering.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/math/Random.h"

namespace prowl {

PROWL_COMPONENT(ShiftUV) {
    r.field<&ShiftUV::random_U>("random_U");
    r.field<&ShiftUV::random_V>("random_V");
    r.field<&ShiftUV::U_Offset>("U_Offset");
    r.field<&ShiftUV::V_Offset>("V_Offset");
}

void ShiftUV::awake() {
    // u before v, so a seeded run draws the same pair.
    const float u = random_U ? eng::Random::global().range(0.f, 1.f) : U_Offset;
    const float v = random_V ? eng::Random::global().range(0.f, 1.f) : V_Offset;
    auto* filter = getComponent<eng::MeshFilter>();
    if (!filter) return;
    eng::MeshRef mesh = filter->mesh();
    if (!mesh) return;
    for (eng::Vec2& uv : mesh->uv) uv += eng::Vec2(u, v);
}

}  // namespace prowl
