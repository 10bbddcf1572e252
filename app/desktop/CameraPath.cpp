/*
 * Places a camera on a circle from just a centre and a frame number, so equal inputs give equal
 * views.
 */
#include "app/desktop/CameraPath.h"

#include <cmath>

namespace desk {

ViewPose orbitPose(eng::Vec3 centre, int64_t frame) {
    constexpr double kTurn = 6.283185307179586;
    // Frame 750 wraps to 150 of 600, a quarter turn, which puts the eye on the target's +x side.
    const double azimuth = kTurn * static_cast<double>(frame % kOrbitFrames) / kOrbitFrames;
    const double elevation = kOrbitElevationDeg * kTurn / 360;
    const eng::Vec3 target = centre + eng::Vec3{0, kOrbitLookHeight, 0};
    const float flat = static_cast<float>(kOrbitDistance * std::cos(elevation));
    const eng::Vec3 eye = target + eng::Vec3{flat * static_cast<float>(std::sin(azimuth)),
                                             static_cast<float>(kOrbitDistance * std::sin(elevation)),
                                             -flat * static_cast<float>(std::cos(azimuth))};
    return {eye, eng::Quat::lookRotation(target - eye)};
}

}  // namespace desk
