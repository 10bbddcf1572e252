#pragma once
// What stands between the camera and the player's animal: every object whose primitive
// shapes cross the line of sight from the eye to the animal's middle. The world renderer
// draws those see-through (kOccluderAlpha, in its transparent pass), so a stump, a rock, a
// fence or a companion never hides the animal. Parts are tested as boxes of their full
// extents, which is a little generous for round parts.

#include <unordered_set>

#include "engine/core/World.h"

namespace desk {

inline constexpr float kOccluderAlpha = 0.3f;

// Objects whose shapes cross the segment from `eye` to `target`, leaving out `keep` and
// what it holds (the animal itself) and shapes under a canvas. The last `margin` metres
// before the target are not tested, so what the animal touches stays solid.
std::unordered_set<const eng::GameObject*> findOccluders(const eng::World& w, eng::Vec3 eye, eng::Vec3 target,
                                                         const eng::GameObject* keep, float margin = 0.4f);

// The point of the animal the camera looks at, or false when there is no animal in play.
bool lineOfSightTarget(const eng::World& w, eng::Vec3& target, const eng::GameObject*& animal);

// True when the segment a..b crosses the box from -0.5 to 0.5 on every axis.
bool segmentCrossesUnitBox(eng::Vec3 a, eng::Vec3 b);

}  // namespace desk
