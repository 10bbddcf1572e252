#pragma once
// A view into the world: field of view, clip planes and the screen it draws to.
// The main camera is the first active camera on an object tagged "MainCamera".

#include "engine/core/Component.h"
#include "engine/render/CameraMath.h"

namespace eng {

class Camera : public Component {
public:
    float fieldOfView = 60;
    float nearClip = 0.3f;
    float farClip = 1000;
    Color background{0.53f, 0.72f, 0.9f, 1};

    CameraView view() const;
    // Pixels from the left and from the bottom; z is the depth in front (negative behind).
    Vec3 worldToScreenPoint(Vec3 p) const { return eng::worldToScreenPoint(view(), p); }
    Ray viewportPointToRay(Vec2 v) const { return eng::viewportPointToRay(view(), v); }

    static Camera* main();
};

}  // namespace eng
