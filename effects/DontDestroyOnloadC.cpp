/*
 * Registers the component with an empty field list and no behaviour.
 */
#include "effects/DontDestroyOnloadC.h"

#include "engine/core/FieldTypes.h"

namespace prowl {

PROWL_COMPONENT(DontDestroyOnloadC) {}

}  // namespace prowl
