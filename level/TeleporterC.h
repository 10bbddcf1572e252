#pragma once
// TeleporterC: a trigger volume that sends the player to another map. When the "Player"
// enters, its StatusC::spawnPointName is set to this teleporter's `spawnPointName` (the
// next map's SpawnPlayerC moves it there) and the scene `teleportToMap` is loaded.
// ChangeMap is the button form. Only scenes of the build list are loaded.

#include <string>

#include "engine/core/Component.h"

namespace prowl {

class TeleporterC : public eng::Component {
public:
    std::string teleportToMap = "Level1";
    std::string spawnPointName = "PlayerSpawn1";

    void onTriggerEnter(eng::Collider& other) override;
    void ChangeMap();

private:
    bool mapAllowed() const;
};

}  // namespace prowl
