#pragma once
// TeleporterC: a trigger volume that sends the player to another map. When the "Player"
// enters, its StatusC::spawnPointName is set to this teleporter's `spawnPointName` (the
// next map's SpawnPlayerC moves it there) and the scene `teleportToMap` is loaded.
// ChangeMap is the button form. Only scenes of the build list are loaded, and a gate to a map
// that must be bought (`ownedKey`, the preference that reads 1 once it is) opens only when it
// is owned: otherwise the level shows `lockedMessage` and the player stays.
//
// Static: arrivalPoint. The level's animals belong to the map being left, so the status that
// carried the spawn point is gone once the next map is up; the teleport also keeps the name
// here, and the next map's SpawnPlayerC takes it (once) for whichever animal it places.

#include <string>

#include "engine/core/Component.h"

namespace prowl {

class TeleporterC : public eng::Component {
public:
    static inline std::string arrivalPoint;

    std::string teleportToMap = "Level1";
    std::string spawnPointName = "PlayerSpawn1";
    std::string ownedKey = "";  // empty: the map is always open
    std::string lockedMessage = "This map is locked.";

    void onTriggerEnter(eng::Collider& other) override;
    void ChangeMap();

private:
    bool mapAllowed() const;
    // Owned, or else the player is told so.
    bool mapOpen() const;
};

}  // namespace prowl
