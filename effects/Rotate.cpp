/*
 * Scales the Y rate by the frame's delta time, so speed doesn't depend on frame rate: 90 degrees
 * per second over 0.02 s turns 1.8.
 */
#include "effects/Rotate.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace prowl {

PROWL_COMPONENT(Rotate) {
    r.field<&Rotate::angleXPerSecond>("angleXPerSecond");
    r.field<&Rotate::angleYPerSecond>("angleYPerSecond");
    r.field<&Rotate::angleZPerSecond>("angleZPerSecond");
}

void Rotate::update() { transform().rotate(turn_(eng::Vec3(0, angleYPerSecond * eng::time().deltaTime, 0))); }

}  // namespace prowl
