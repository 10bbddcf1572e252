#pragma once
// BulletStatusC: the hit payload through which every attack travels. An attacker spawns
// a copy of a payload template at its attack point and calls Setting right away; when a
// creature's collider enters the payload's trigger, the side tag decides whether it is a
// hit, the target's StatusC takes the damage, a DamagePopupC shows the result, the
// target is sent "Flinch" and the payload removes itself unless it penetrates.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace prowl {

enum class AtkType { Physic = 0, Magic = 1 };
enum class Elementala { Normal = 0, Fire = 1, Ice = 2, Earth = 3, Lightning = 4 };

class BulletStatusC : public eng::Component {
public:
    static constexpr int kMaxVariance = 100;
    static constexpr int kMinVariance = 1;

    int damage = 10;
    int damageMax = 20;
    int playerAttack = 5;
    int totalDamage = 0;
    int variance = 15;
    std::string shooterTag = "Player";
    eng::Ref<eng::GameObject> shooter;
    eng::Ref<eng::GameObject> Popup;
    eng::Ref<eng::GameObject> hitEffect;
    bool flinch = false;
    bool penetrate = false;
    std::string popDamage = "";
    AtkType AttackType = AtkType::Physic;
    Elementala element = Elementala::Normal;

    // str: the attacker's physical attack, mag: its magic attack, tag: its side.
    void Setting(int str, int mag, std::string tag, eng::GameObject* owner);

    void start() override;
    void onTriggerEnter(eng::Collider& other) override;
};

}  // namespace prowl
