#pragma once
// DamageAreaC: a trigger volume in a level that hurts the player once per entry: the
// entering "Player" object's StatusC takes `damage` as a Normal (element 0) physical hit.
// Staying inside does not repeat it; leaving and coming back does. A hit that kills sets the
// fallen animal down just clear of the area, so a revive does not put it back inside.

#include "engine/core/Component.h"

namespace prowl {

class DamageAreaC : public eng::Component {
public:
    static constexpr int kElement = 0;  // Normal

    int damage = 50;

    void onTriggerEnter(eng::Collider& other) override;
};

}  // namespace prowl
