/*
 * Passes a completed hold on the button to eatgameplay by raising its shared end flag.
 */
#include "player/eat.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/Statics.h"
#include "survival/eatgameplay.h"

namespace prowl {

PROWL_COMPONENT(eat) { r.field<&eat::im>("im"); }
PROWL_STATIC(eat, press);
PROWL_STATICS_RESET(eat, { eat::press = false; });

void eat::filled() { eatgameplay::end = true; }

}  // namespace prowl
