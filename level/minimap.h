#pragma once
// minimap: the level's map display. It keeps its object over the target's x/z (its own
// height stays), so a camera or sprite under it shows the area around the animal. The
// mission controller sets the target to the chosen animal at level start.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace prowl {

class minimap : public eng::Component {
public:
    eng::Ref<eng::GameObject> target;

    void setTarget(eng::GameObject* t) { target = t; }
    // Late, so the map sees where the target ended up this frame.
    void lateUpdate() override;
};

}  // namespace prowl
