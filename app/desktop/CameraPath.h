#pragma once
// Camera paths for frame-time figures: the view moves the same way in every run, whatever
// the game's own camera does, so two builds draw the same frames. The game still runs and
// keeps its own camera; only the picture is taken from the path.

#include <cstdint>

#include "engine/math/Quat.h"
#include "engine/math/Vec.h"

namespace desk {

struct ViewPose {
    eng::Vec3 eye;
    eng::Quat rotation;  // looks along its forward axis (+z at identity)
};

// "orbit": circles `centre` (the player's feet) once every kOrbitFrames frames, starting
// south of it and turning anticlockwise seen from above, looking at a point at head height.
// `frame` counts from the first frame of the run.
constexpr int kOrbitFrames = 600;
constexpr float kOrbitDistance = 7, kOrbitElevationDeg = 20, kOrbitLookHeight = 1.6f;
ViewPose orbitPose(eng::Vec3 centre, int64_t frame);

}  // namespace desk
