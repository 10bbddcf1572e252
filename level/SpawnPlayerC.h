#pragma once
// SpawnPlayerC: puts the player into a level when it starts. A player that survived a map
// change (tagged "Player") is moved to the scene object named by its StatusC::spawnPointName
// and keeps its own camera (AttackTriggerC::Maincam); every other "MainCamera" is removed.
// With no player present, a copy of `player` is spawned here, the follow camera
// (ARPGcameraC on the "MainCamera" object) is aimed at it, the cursor is locked and every
// "Enemy" AI (AIsetC::followTarget) is pointed at the newcomer.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace prowl {

class SpawnPlayerC : public eng::Component {
public:
    eng::Ref<eng::GameObject> player;
    eng::Ref<eng::GameObject> mainCam;

    void start() override;

private:
    void placeExisting(eng::GameObject& present);
    void spawnFresh();
};

}  // namespace prowl
