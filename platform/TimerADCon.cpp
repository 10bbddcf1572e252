/*
 * Registers a component that has no fields or methods to list.
 */
#include "platform/TimerADCon.h"

#include "engine/core/FieldTypes.h"

namespace prowl {

PROWL_COMPONENT(TimerADCon) {}

}  // namespace prowl
