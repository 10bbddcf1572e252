#pragma once
// BulletShotC: makes a hit payload fly. It sits on a payload template next to
// BulletStatusC: at start it takes the payload's hit effect, makes its rigid body kinematic
// (this code moves it, physics does not) and schedules its removal after `duration`; every
// frame it moves `Speed` m/s along `relativeDirection` in the payload's own frame; a
// "Wall"-tagged collider ends it with the hit effect. Other colliders are BulletStatusC's.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vec.h"

namespace prowl {

class BulletShotC : public eng::Component {
public:
    float Speed = 20;
    eng::Vec3 relativeDirection{0, 0, 1};
    float duration = 1;
    std::string shooterTag = "Player";
    eng::Ref<eng::GameObject> hitEffect;

    void start() override;
    void update() override;
    void onTriggerEnter(eng::Collider& other) override;
};

}  // namespace prowl
