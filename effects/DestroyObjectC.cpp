/*
 * Leaves the whole countdown to the engine's delayed destroy, so no per-frame update is needed.
 */
#include "effects/DestroyObjectC.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/World.h"

namespace prowl {

PROWL_COMPONENT(DestroyObjectC) { r.field<&DestroyObjectC::duration>("duration"); }

void DestroyObjectC::start() { eng::destroy(&gameObject(), duration); }

}  // namespace prowl
