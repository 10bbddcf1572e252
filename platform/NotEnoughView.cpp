/*
 * Schedules the whole object, not just this component, for delayed destruction.
 */
#include "platform/NotEnoughView.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/World.h"

namespace prowl {

void NotEnoughView::start() { eng::destroy(&gameObject(), kLifetime); }

PROWL_COMPONENT(NotEnoughView) {}

}  // namespace prowl
