#pragma once
// Enterwater: on every water trigger volume. Keeps the level-wide flag `swim` that tells
// crocodiles (patrolling and enemy AI) and the player's clips whether a hostile creature
// is in the water: set while an "Enemy" stays in any volume, cleared as soon as an
// "Enemy" leaves one, even if others are still in.

#include "engine/core/Component.h"

namespace prowl {

class Enterwater : public eng::Component {
public:
    static inline bool swim = false;

    void onTriggerStay(eng::Collider& other) override;
    void onTriggerExit(eng::Collider& other) override;
};

}  // namespace prowl
