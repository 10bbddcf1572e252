/*
 * Requests the locked cursor state once, at start, and never releases it.
 */
#include "effects/LockMouseC.h"

#include "engine/core/FieldTypes.h"
#include "engine/gui/Gui.h"

namespace prowl {

PROWL_COMPONENT(LockMouseC) {}

void LockMouseC::start() { eng::cursor::setLockState(eng::CursorLock::Locked); }

}  // namespace prowl
