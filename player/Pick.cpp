/*
 * Registers the pick-up button's gauge and flag, and clears the flag on statics reset.
 */
#include "player/Pick.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/Statics.h"

namespace prowl {

PROWL_COMPONENT(Pick) { r.field<&Pick::im>("im"); }
PROWL_STATIC(Pick, PickAnimal);
PROWL_STATICS_RESET(Pick, { Pick::PickAnimal = false; });

}  // namespace prowl
