#pragma once
// The state of a creature's combat AI, shared by the allied/civilian AI (ownAI), the
// enemy AI (AIsetC) and the patrol components that wait on them.

namespace prowl {

enum class AIState { Moving = 0, Pausing = 1, Idle = 2, Patrol = 3 };

}  // namespace prowl
