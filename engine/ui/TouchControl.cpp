/*
 * Turns pointer presses on a control into touch-layer button and axis state, with held_ pairing
 * each press with one release.
 */
#include "engine/ui/TouchControl.h"

#include "engine/core/FieldTypes.h"
#include "engine/input/Input.h"

namespace eng {

PROWL_COMPONENT(TouchControl) {
    r.field<&TouchControl::button>("button");
    r.field<&TouchControl::axis>("axis");
    r.field<&TouchControl::axisValue>("axisValue");
}

void TouchControl::onPointerDown() {
    if (held_) return;
    held_ = true;
    if (!button.empty()) touch().press(button);
    if (!axis.empty()) touch().setAxis(axis, axisValue);
}

void TouchControl::onPointerUp() { release(); }

void TouchControl::onDisable() { release(); }

void TouchControl::release() {
    // Pointer-up and disable can both arrive for one press; the second finds held_ false and does
    // nothing.
    if (!held_) return;
    held_ = false;
    if (!button.empty()) touch().release(button);
    if (!axis.empty()) touch().setAxis(axis, 0);
}

}  // namespace eng
