#include "player/FollowCameraStep.h"

#include <algorithm>
#include <optional>
#include <vector>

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

namespace {

bool isWall(const eng::Collider* c) {
    const eng::GameObject* o = c ? &c->gameObject() : nullptr;
    return o && o->compareTag("Wall");
}

// The nearest hit on an object tagged "Wall" between `from` and `to`, passing through every
// other collider; `first` receives the nearest hit of any kind.
std::optional<eng::RaycastHit> wallOnLine(Vec3 from, Vec3 to, std::optional<eng::RaycastHit>& first) {
    const Vec3 dir = (to - from).normalized();
    Vec3 at = from;
    for (int i = 0; i < kMaxLookThrough; ++i) {
        std::optional<eng::RaycastHit> h = eng::physics::linecast(at, to);
        if (!h) return std::nullopt;
        if (!first) first = h;
        if (isWall(h->collider)) return h;
        // A ray that starts inside a collider does not hit it, so from just past its surface
        // the test goes on beyond it.
        at = h->point + dir * kPastSurface;
        if (Vec3::dot(to - at, dir) <= 0) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

bool insideWall(Vec3 point) {
    static thread_local std::vector<eng::Collider*> touching;
    touching.clear();
    eng::physics::overlapSphere(point, 0, touching);
    for (const eng::Collider* c : touching)
        if (!c->isTrigger && isWall(c)) return true;
    return false;
}

void place(eng::Transform& cam, const eng::GameObject& target, float targetHeight, eng::Quat rotation, float distance,
           eng::RaycastHit& hit) {
    Vec3 look = target.transform().position() + Vec3(0, targetHeight, 0);
    Vec3 pos = look - rotation * Vec3(0, 0, distance);
    std::optional<eng::RaycastHit> first;
    if (std::optional<eng::RaycastHit> wall = wallOnLine(look, pos, first)) {
        hit = *wall;
        float d = Vec3::distance(look, wall->point);
        pos = look - rotation * Vec3(0, 0, d - kWallGap);
    } else if (first) {
        hit = *first;
    }
    if (insideWall(pos)) {
        // Only a look point next to a wall gets here (the pull-in overshoots it in front of
        // the animal, or the line starts inside a wall): walk back towards the look point.
        const Vec3 toLook = look - pos;
        const float length = toLook.magnitude();
        const Vec3 step = length > 0 ? toLook / length : Vec3::zero();
        for (float moved = 0; moved < length && insideWall(pos); moved += kClearStep)
            pos += step * std::min(kClearStep, length - moved);
    }
    cam.setPosition(pos);
}

}  // namespace prowl::followcam
