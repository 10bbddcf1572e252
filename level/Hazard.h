#pragma once
// What a hazard volume (the poison bog, thorns) does with a creature it has killed: the
// fallen creature is set down just clear of the volume, so a revive brings it back where it
// fell without walking it straight back in. The body left behind stays where it fell.

namespace eng {
class Collider;
class GameObject;
}  // namespace eng

namespace prowl {

// Moves `fallen` (at its own height) just outside `hazard`, by its controller's radius and
// skin plus a small margin.
void setDownClearOf(eng::GameObject& fallen, const eng::Collider& hazard);

}  // namespace prowl
