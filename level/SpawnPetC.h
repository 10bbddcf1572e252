#pragma once
// SpawnPetC: sits on a summoning payload (next to BulletStatusC, whose `shooter` is the
// summoner). When the payload starts, the summoner's current pet (AttackTriggerC::pet) falls
// to 0 health and dies through its StatusC (a companion stays in the level, down); a copy of
// `petPrefab` appears `additionY` above the payload facing the summoner's way, follows the
// summoner (AIfriendC::master) and becomes its pet; then the payload removes itself.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace prowl {

class SpawnPetC : public eng::Component {
public:
    eng::Ref<eng::GameObject> petPrefab;
    float additionY = 0.3f;

    void start() override;

private:
    void summon();
};

}  // namespace prowl
