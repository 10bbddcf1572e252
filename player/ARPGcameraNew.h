#pragma once
// ARPGcameraNew: the chase follow camera. Its heading eases towards the target's own heading and
// its view stays level; stick and drag input only change the heading given to the body.
// Late every frame it runs the shared camera step (FollowCameraStep.h): focus on the player
// or the prey being eaten or picked, body turn, placement in front of walls.

#include "engine/components/Physics.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/math/Quat.h"

namespace prowl {

class ARPGcameraNew : public eng::Component {
public:
    eng::Ref<eng::GameObject> target;
    eng::Ref<eng::GameObject> targetBody;
    float targetHeight = 1.2f;
    float distance = 4;
    float maxDistance = 6;
    float minDistance = 1;
    float xSpeed = 20;
    float ySpeed = 120;
    float yMinLimit = -10;
    float yMaxLimit = 70;
    float zoomRate = 80;
    float rotationDampening = 3;
    float heightDamping = 3;
    float x = 20;
    float y = 0;
    eng::Quat aim;
    float aimAngle = 8;
    bool lockOn = false;
    eng::Ref<eng::GameObject> ragdol;
    eng::Ref<eng::GameObject> player;
    eng::RaycastHit hit;

    void start() override;
    void lateUpdate() override;

    static float ClampAngle(float angle, float min, float max);
};

}  // namespace prowl
