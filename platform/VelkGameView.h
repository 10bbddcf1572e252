#pragma once
// VelkGameView: when it starts, publishes the "AddtimesPanel" child of the scene
// object "Canvas" in the static `Skill`, for screens that show or hide that panel.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace prowl {

class VelkGameView : public eng::Component {
public:
    static inline eng::Ref<eng::GameObject> Skill;

    void start() override;
};

}  // namespace prowl
