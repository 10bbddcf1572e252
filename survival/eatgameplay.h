#pragma once
// eatgameplay: the eating controller on the player's animal. Every frame it shows the eat
// button (eatbtn) while the first "ragdol" body lies within 5 units of the player; while
// eat::press is set it turns the animal to the body and plays "Eat"; once the button's hold
// completes (eat sets `end`) it raises the reward flag `popshow` once per meal (read by the
// experience popup), drops the body, heals and refills energy below 130 health, and removes
// the body a frame later (clearing `end` and eat::press). The cameras read `end` too.

#include "engine/components/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "player/eat.h"

namespace prowl {

class eatgameplay : public eng::Component {
public:
    static constexpr float kReach = 5;  // the button shows up to this distance
    static constexpr int kBonusBelowHealth = 130;
    static constexpr int kHealthBonus = 20;  // per consumption frame
    static constexpr float kManaBonus = 20;

private:
    eng::Ref<eng::GameObject> ragdol;
    eng::Ref<eng::GameObject> player;

public:
    static inline bool end = false;
    eng::Ref<eng::Animator> anim;

private:
    float dist = 0;

public:
    eng::Ref<eng::GameObject> eatbtn;
    eng::Ref<eat> eatscript;
    static inline bool popshow = false;

private:
    int j = 0;

public:
    static inline bool eatenemy = false;
    static inline bool brokeEnemy = false;
    static inline bool deadEnemy = false;
    static inline int Claws = 0;
    eng::Ref<eng::GameObject> item;
    int level = 0;
    int i = 0;

    void start() override;
    void update() override;

    float distance() const { return dist; }
    int mealRewarded() const { return j; }

private:
    friend struct eatgameplayFields;
    eng::Routine removeBody(eng::Ref<eng::GameObject> body);
};

}  // namespace prowl
