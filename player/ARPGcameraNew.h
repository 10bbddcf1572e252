#pragma once
// ARPGcameraNew: the chase follow camera. Its heading eases towards the target's own heading and
// its view stays level; stick and drag input only change the heading given to the body.
// Its fields and start are FollowCamera's (heightDamping is its own); late every frame it
// runs the shared camera step (FollowCameraStep.h): focus on the player or the prey being
// eaten or picked, body turn, placement in front of walls.

#include "player/FollowCamera.h"

namespace prowl {

class ARPGcameraNew : public FollowCamera {
public:
    ARPGcameraNew() : FollowCamera(20) {}

    float heightDamping = 3;

    void lateUpdate() override;
};

}  // namespace prowl
