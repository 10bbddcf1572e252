/*
 * Multiplies all three rates by the frame's delta time and applies them as one turn; the default Y
 * rate of 5 gives 0.1 degrees in 0.02 s.
 */
#include "effects/RotateObjectC.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace prowl {

PROWL_COMPONENT(RotateObjectC) {
    r.field<&RotateObjectC::rotateX>("rotateX");
    r.field<&RotateObjectC::rotateY>("rotateY");
    r.field<&RotateObjectC::rotateZ>("rotateZ");
}

void RotateObjectC::update() {
    transform().rotate(turn_(eng::Vec3(rotateX, rotateY, rotateZ) * eng::time().deltaTime));
}

}  // namespace prowl
