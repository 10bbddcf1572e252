#pragma once
// enterINDen: the den entrance trigger volume. Keeps the level-wide flag `denEntrance`,
// which InDen polls every frame to show its panel: raised when the "Player" enters an
// entrance, cleared when it leaves one (all entrances share the one flag).

#include "engine/core/Component.h"

namespace prowl {

class enterINDen : public eng::Component {
public:
    static inline bool denEntrance = false;

    void onTriggerEnter(eng::Collider& other) override;
    void onTriggerExit(eng::Collider& other) override;
};

}  // namespace prowl
