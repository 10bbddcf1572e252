/*
 * Moves a fallen creature to a point outside a hazard's collider, at a clearance that grows with
 * the creature's controller.
 */
#include "level/Hazard.h"

#include "engine/components/Physics.h"
#include "engine/core/GameObject.h"

namespace prowl {

namespace {
constexpr float kMargin = 0.25f;
}  // namespace

void setDownClearOf(eng::GameObject& fallen, const eng::Collider& hazard) {
    float clearance = kMargin;
    // With radius 0.5 and skin 0.08 the clearance is 0.83; without a controller it stays at 0.25.
    if (auto* cc = fallen.getComponent<eng::CharacterController>()) clearance += cc->radius + cc->skinWidth;
    eng::Transform& t = fallen.transform();
    t.setPosition(eng::physics::pointOutside(hazard, t.position(), clearance));
}

}  // namespace prowl
