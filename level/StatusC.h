#pragma once
// StatusC: the status of every fighting creature (the player's animals, enemies, allies,
// pets, civilians). Hit payloads call OnDamage / OnMagicDamage; revives and items call
// Heal; experience pickups call gainEXP. A death adds one to gameplay::Isdead (enemy or
// innocent) or raises gameplay::playerdead (player), which the mission controller polls
// every frame; gainEXP adds to the running controller's lvlScore (gameplay::ins). Status
// effects and buffs each live in one timed sequence bound to this component.
//
// A hit names its source (HitSource: the creature that owns the payload, a hazard), and
// the killing one is kept as the death record (`death`): the mission controller counts the
// kills of the player's own animal apart from everyone else's, and the failure panel names
// what brought the animal down. A revive (Heal) clears it.

#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace eng {
class GameObject;
}

namespace prowl {

// Damage percentage taken from one element; indexed by the element number of a payload.
struct elem {
    std::string elementName = "";
    int effective = 100;
};

// What brought a creature down. Creature: a payload's hit (its owner is the killer); Hazard:
// a damage area; Poison: the poison bog; Fall: any other death (no hit named a source).
enum class DeathCause { None, Creature, Hazard, Poison, Fall };

// Where a hit comes from: a cause and, for a creature's payload, the creature.
struct HitSource {
    DeathCause cause = DeathCause::Fall;
    eng::GameObject* attacker = nullptr;
};

// The death of a creature: its cause, the killer (the payload's owner) and the killer's
// name, kept for the failure panel after the killer itself is gone.
struct DeathRecord {
    DeathCause cause = DeathCause::None;
    eng::Ref<eng::GameObject> killer;
    std::string killerName = "";
};

// Status-effect resistances, in percent.
struct resist {
    int poisonResist = 0;
    int silenceResist = 0;
    int webResist = 0;
    int stunResist = 0;
};

class StatusC : public eng::Component {
public:
    static constexpr int kElementCount = 5;      // Normal, Fire, Ice, Earth, Lightning
    static constexpr int kExpPaymentBonus = 25;  // coins and score on top of every gain
    static constexpr int kLevelUpStatusPoints = 5;
    static constexpr int kLevelUpHealth = 20;
    static constexpr int kLevelUpMana = 10;
    static constexpr int kMaxExpGrowthPercent = 125;
    static constexpr int kPoisonPercentPerTick = 2;
    static constexpr float kPoisonTickSeconds = 0.7f;
    static constexpr int kStatusAnimLayer = 25;  // stun and web clips play over everything

    std::string characterName = "";
    int characterId = 0;
    int level = 1;
    int atk = 0;
    int def = 0;
    int matk = 0;
    int mdef = 0;
    int exp = 0;
    int maxExp = 100;
    int maxHealth = 100;
    int health = 100;
    int maxMana = 100;
    float mana = 100.0f;
    int statusPoint = 0;
    bool dead = false;
    eng::Ref<eng::GameObject> mainModel;
    int addAtk = 0;
    int addDef = 0;
    int addMatk = 0;
    int addMdef = 0;
    int addHPpercent = 0;
    int addMPpercent = 0;
    std::vector<eng::Ref<eng::GameObject>> deathBody;
    std::string spawnPointName = "";
    int buffAtk = 0;
    int buffDef = 0;
    int buffMatk = 0;
    int buffMdef = 0;
    int weaponAtk = 0;
    int weaponMatk = 0;
    bool poison = false;
    bool silence = false;
    bool web = false;
    bool stun = false;
    bool freeze = false;
    bool dodge = false;
    bool brave = false;
    bool barrier = false;
    bool mbarrier = false;
    bool faith = false;
    eng::Ref<eng::GameObject> poisonEffect;
    eng::Ref<eng::GameObject> silenceEffect;
    eng::Ref<eng::GameObject> stunEffect;
    eng::Ref<eng::GameObject> webbedUpEffect;
    eng::ClipRef stunAnimation;
    eng::ClipRef webbedUpAnimation;
    int setTexture = 0;
    std::vector<elem> elementEffective = std::vector<elem>(kElementCount);
    resist statusResist;
    bool useStateMachine = false;
    int Currentlevel = 1;
    DeathRecord death;  // runtime: what brought this creature down; cleared by Heal

    // Returns the damage dealt as text, "Evaded", or the raw amount for a dead target. A
    // hit that brings the health to 0 records `from` as the death before Death runs.
    std::string OnDamage(int amount, int element, HitSource from = {});
    std::string OnMagicDamage(int amount, int element, HitSource from = {});
    void Heal(int hp, int mp);
    void Death();
    void gainEXP(int gain);
    void LevelUp(int remainingEXP);
    void CalculateStatus();
    // 0 poison (dur in whole ticks), 1 silence, 2 stun, 3 webbed up.
    void ApplyAbnormalStat(int statId, float dur);
    // 1 barrier, 2 magic barrier, 3 brave, 4 faith.
    void ApplyBuff(int statId, float dur, int amount);
    void SaveData();

    eng::Routine OnPoison(int hurtTime);
    eng::Routine OnSilence(float dur);
    eng::Routine OnStun(float dur);
    eng::Routine OnWebbedUp(float dur);
    eng::Routine OnBarrier(int amount, float dur);
    eng::Routine OnMagicBarrier(int amount, float dur);
    eng::Routine OnBrave(int amount, float dur);
    eng::Routine OnFaith(int amount, float dur);

private:
    std::string takeHit(int amount, int element, int defence, HitSource from);
    int elementPercent(int element) const;
    bool resisted(int resistance) const;
    void spawnDeathBody();
    eng::GameObject* attachEffect(eng::GameObject* templ, bool ownRotation);
    void playStatusClip(const eng::ClipRef& clip);
    void stopStatusClip(const eng::ClipRef& clip);
    eng::Routine disable(bool& flag, eng::Ref<eng::GameObject> effectTemplate, eng::ClipRef clip, float dur,
                         bool ownRotation, int resistance);
    eng::Routine buff(bool& flag, int& value, int amount, float dur);
};

}  // namespace prowl
