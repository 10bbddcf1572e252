#include "player/FollowCameraStep.h"

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "player/Pick.h"
#include "player/eat.h"
#include "survival/eatgameplay.h"

namespace prowl::followcam {

using eng::Vec3;

bool focus(eng::Ref<eng::GameObject>& target, eng::Ref<eng::GameObject>& targetBody, eng::Ref<eng::GameObject>& ragdol,
           eng::Ref<eng::GameObject>& player) {
    const bool eating = eat::press && !eatgameplay::end;
    if (!eating) {
        player = eng::findWithTag("Player");
        if (player) target = player;
    }
    auto focusBody = [&] {
        ragdol = eng::findWithTag("ragdol");
        if (ragdol) target = ragdol;
    };
    if (eating) focusBody();
    if (Pick::PickAnimal) focusBody();
    if (!target) return false;
    if (!targetBody) targetBody = target;
    return eng::time().timeScale != 0;
}

float clampAngle(float angle, float min, float max) {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    return eng::mathf::clamp(angle, min, max);
}

void zoomAndPitch(float& distance, float minDistance, float maxDistance, float zoomRate, float& y, float yMin,
                  float yMax) {
    distance -= eng::touch().axis("Mouse ScrollWheel") * eng::time().deltaTime * zoomRate * std::fabs(distance);
    distance = eng::mathf::clamp(distance, minDistance, maxDistance);
    y = clampAngle(y, yMin, yMax);
}

void turnBody(eng::GameObject* targetBody, float yaw, bool lockOn) {
    if (!targetBody) return;
    eng::InputSource& in = eng::touch();
    if (in.button("Fire1") || in.button("Fire2") || in.axis("Horizontal") != 0 || in.axis("Vertical") != 0 || lockOn)
        targetBody->transform().setRotation(eng::Quat::euler(0, yaw, 0));
}

void place(eng::Transform& cam, const eng::GameObject& target, float targetHeight, eng::Quat rotation, float distance,
           eng::RaycastHit& hit) {
    Vec3 look = target.transform().position() + Vec3(0, targetHeight, 0);
    Vec3 pos = look - rotation * Vec3(0, 0, distance);
    cam.setPosition(pos);
    if (auto h = eng::physics::linecast(look, pos)) {
        hit = *h;
        eng::GameObject* o = h->gameObject();
        if (o && o->compareTag("Wall")) {
            float d = Vec3::distance(look, h->point);
            cam.setPosition(look - rotation * Vec3(0, 0, d - kWallGap));
        }
    }
}

}  // namespace prowl::followcam
