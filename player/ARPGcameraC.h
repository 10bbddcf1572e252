#pragma once
// ARPGcameraC: the orbit follow camera of the player's animal. Drag and stick input turn it
// freely around its target (yaw x, pitch y); AttackTriggerC sets target, targetBody and
// lockOn when it is created, the skill cast locks it, SwitchAimModeC changes targetHeight.
// Its fields and start are FollowCamera's; late every frame it runs the shared camera step
// (FollowCameraStep.h): focus on the player or the prey being eaten or picked, body turn,
// placement in front of walls.

#include "player/FollowCamera.h"

namespace prowl {

class ARPGcameraC : public FollowCamera {
public:
    ARPGcameraC() : FollowCamera(250) {}

    void lateUpdate() override;
};

}  // namespace prowl
