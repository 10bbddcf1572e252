#pragma once
// The camera step that ARPGcameraC (orbit) and ARPGcameraNew (chase) share: the focus rule
// that follows the player or, while eating or picking, the prey's body (eat::press,
// eatgameplay::end, Pick::PickAnimal); zoom and pitch clamping; the body turn; and placing
// the camera behind the look point, pulled in front of "Wall" objects. Each camera keeps
// its own input rates and its own way of building the view rotation.

#include "engine/components/Physics.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/math/Quat.h"

namespace prowl::followcam {

inline constexpr float kWallGap = 0.28f;  // the camera stays this far in front of a wall hit
inline constexpr float kInputStep = 0.02f;
inline constexpr int kMaxLookThrough = 16;    // non-wall colliders the line test passes at most
inline constexpr float kPastSurface = 1e-3f;  // how far past a skipped surface the test goes on
inline constexpr float kClearStep = 0.1f;     // steps towards the look point out of a wall

// Re-targets the camera; false when there is nothing to follow or the game is paused.
bool focus(eng::Ref<eng::GameObject>& target, eng::Ref<eng::GameObject>& targetBody, eng::Ref<eng::GameObject>& ragdol,
           eng::Ref<eng::GameObject>& player);

// Wraps once (−400 → −40, 400 → 40) and clamps.
float clampAngle(float angle, float min, float max);

// Zoom from the scroll axis (faster when far), then both limits.
void zoomAndPitch(float& distance, float minDistance, float maxDistance, float zoomRate, float& y, float yMin,
                  float yMax);

// Turns the body to the camera's heading while the animal moves or attacks, or when locked.
void turnBody(eng::GameObject* targetBody, float yaw, bool lockOn);

// Places the camera at the look point minus rotation × distance, in front of any wall.
// The line test looks through whatever is not a "Wall" (the animal, companions, enemies),
// so the nearest wall on the line always pulls the camera in; and a camera that would still
// stand inside a wall is brought along the line towards the look point until it is clear.
// `hit` keeps the wall hit, else the nearest hit of the line test.
void place(eng::Transform& cam, const eng::GameObject& target, float targetHeight, eng::Quat rotation, float distance,
           eng::RaycastHit& hit);

// True when `point` lies inside (or on) a collider of an object tagged "Wall".
bool insideWall(eng::Vec3 point);

}  // namespace prowl::followcam
