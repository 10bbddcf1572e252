#pragma once
// poison: a poisonous trigger volume. The player's animal dies on contact: its status
// drops to 0 health and dead, it is replaced by the body of its current skin, set down just
// clear of the bog (where a revive brings it back) and the failure panel opens at once. This
// bypasses StatusC::Death and the mission controller's own failure handling.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace prowl {

class poison : public eng::Component {
public:
    int setTexture = 0;                                // runtime: the chosen skin, read from the preferences on contact
    std::vector<eng::Ref<eng::GameObject>> deathBody;  // one body template per skin
    eng::Ref<eng::GameObject> Player;
    eng::Ref<eng::GameObject> gamePlay;
    eng::Ref<eng::GameObject> fail;
    eng::Ref<eng::GameObject> map;
    eng::Ref<eng::GameObject> cfpp;
    eng::Ref<eng::GameObject> score;

    void onTriggerEnter(eng::Collider& other) override;
};

}  // namespace prowl
