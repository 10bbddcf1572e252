#pragma once
// The engine's services that take part in every frame of the game, installed by each
// program on its world: input edges of the starting frame, host messages to the object
// "AndroidObj", the physics step, the GUI pass and the coalesced store writes. A bare
// World runs none of them.

namespace eng {

class World;

// Adds the engine's systems to `w`, in the order they run within a frame.
void installEngineSystems(World& w);

}  // namespace eng
