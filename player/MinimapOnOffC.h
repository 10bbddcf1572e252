#pragma once
// MinimapOnOffC: on the scene object tagged "Minimap"; names the minimap camera object
// (minimapCam) whose follow target the player's attack component sets to the animal when
// it is created. The follow itself is the minimap component on that object.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace eng {
class GameObject;
}

namespace prowl {

class MinimapOnOffC : public eng::Component {
public:
    eng::Ref<eng::GameObject> minimapCam;

    // Makes the minimap camera follow `target` (nothing without a camera or its minimap).
    void setFollowTarget(eng::GameObject* target);
};

}  // namespace prowl
