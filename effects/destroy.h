#pragma once
// A debugging prop: when it starts it finds the scene's click-to-explode component
// and keeps it, and while the eating logic's shared flag eatgameplay::brokeEnemy is
// raised it writes its object's name to the log every frame.
// (Call the engine's removal as eng::destroy: this class shares the word.)

#include "effects/MeshExplosion.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace prowl {

class destroy : public eng::Component {
public:
    eng::Ref<ExplodeOnClick> explode;

    void start() override;
    void update() override;
};

}  // namespace prowl
