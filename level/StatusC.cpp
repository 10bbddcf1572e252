/*
 * Keeps a creature's numbers and applies whatever changes them: hits, healing, experience, status
 * effects and buffs. Physical and magic hits differ in the defence they pass to one shared
 * routine, which subtracts health, records the killer and runs Death() when health reaches 0.
 * Death() reports to gameplay through its static state, while gainEXP() pays coins and score and
 * calls LevelUp() in turn. Effects and buffs are coroutines that set a flag, wait and undo their
 * change; the flag also turns away a second start of the same effect while the first one runs.
 */
#include "level/StatusC.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/components/Animation.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/store/Stores.h"
#include "level/Keys.h"
#include "level/gameplay.h"

namespace prowl {

PROWL_RECORD(elem) {
    r.field<&elem::elementName>("elementName");
    r.field<&elem::effective>("effective");
}

PROWL_RECORD(resist) {
    r.field<&resist::poisonResist>("poisonResist");
    r.field<&resist::silenceResist>("silenceResist");
    r.field<&resist::webResist>("webResist");
    r.field<&resist::stunResist>("stunResist");
}

PROWL_RECORD(DeathRecord) {
    r.field<&DeathRecord::cause>("cause");
    r.field<&DeathRecord::killer>("killer");
    r.field<&DeathRecord::killerName>("killerName");
}

// The comma expression calls registerEnum while static objects are initialised and then yields
// true, so the variable exists for the side effect. The names stand in the order of the DeathCause
// enumerators; a new cause needs its name at the same position.
static const bool kDeathCauseNames =
    (eng::registerEnum<DeathCause>({"None", "Creature", "Hazard", "Poison", "Fall"}), true);

// The quoted names are independent of the C++ identifiers. Renaming a member without updating its
// pointer here stops the build, but a changed quoted name still compiles.
PROWL_COMPONENT(StatusC) {
    r.field<&StatusC::characterName>("characterName");
    r.field<&StatusC::characterId>("characterId");
    r.field<&StatusC::level>("level");
    r.field<&StatusC::atk>("atk");
    r.field<&StatusC::def>("def");
    r.field<&StatusC::matk>("matk");
    r.field<&StatusC::mdef>("mdef");
    r.field<&StatusC::exp>("exp");
    r.field<&StatusC::maxExp>("maxExp");
    r.field<&StatusC::maxHealth>("maxHealth");
    r.field<&StatusC::health>("health");
    r.field<&StatusC::maxMana>("maxMana");
    r.field<&StatusC::mana>("mana");
    r.field<&StatusC::statusPoint>("statusPoint");
    r.field<&StatusC::dead>("dead");
    r.field<&StatusC::mainModel>("mainModel");
    r.field<&StatusC::addAtk>("addAtk");
    r.field<&StatusC::addDef>("addDef");
    r.field<&StatusC::addMatk>("addMatk");
    r.field<&StatusC::addMdef>("addMdef");
    r.field<&StatusC::addHPpercent>("addHPpercent");
    r.field<&StatusC::addMPpercent>("addMPpercent");
    r.field<&StatusC::deathBody>("deathBody");
    r.field<&StatusC::spawnPointName>("spawnPointName");
    r.field<&StatusC::buffAtk>("buffAtk");
    r.field<&StatusC::buffDef>("buffDef");
    r.field<&StatusC::buffMatk>("buffMatk");
    r.field<&StatusC::buffMdef>("buffMdef");
    r.field<&StatusC::weaponAtk>("weaponAtk");
    r.field<&StatusC::weaponMatk>("weaponMatk");
    r.field<&StatusC::poison>("poison");
    r.field<&StatusC::silence>("silence");
    r.field<&StatusC::web>("web");
    r.field<&StatusC::stun>("stun");
    r.field<&StatusC::freeze>("freeze");
    r.field<&StatusC::dodge>("dodge");
    r.field<&StatusC::brave>("brave");
    r.field<&StatusC::barrier>("barrier");
    r.field<&StatusC::mbarrier>("mbarrier");
    r.field<&StatusC::faith>("faith");
    r.field<&StatusC::poisonEffect>("poisonEffect");
    r.field<&StatusC::silenceEffect>("silenceEffect");
    r.field<&StatusC::stunEffect>("stunEffect");
    r.field<&StatusC::webbedUpEffect>("webbedUpEffect");
    r.field<&StatusC::stunAnimation>("stunAnimation");
    r.field<&StatusC::webbedUpAnimation>("webbedUpAnimation");
    r.field<&StatusC::setTexture>("setTexture");
    r.field<&StatusC::elementEffective>("elementEffective");
    r.field<&StatusC::statusResist>("statusResist");
    r.field<&StatusC::useStateMachine>("useStateMachine");
    r.field<&StatusC::Currentlevel>("Currentlevel");
    r.field<&StatusC::death>("death").filledAtRunTime("recorded by the hit that kills");
    r.method<&StatusC::Death>("Death");
    r.method<&StatusC::gainEXP>("gainEXP");
    r.method<&StatusC::LevelUp>("LevelUp");
    r.method<&StatusC::CalculateStatus>("CalculateStatus");
    r.method<&StatusC::SaveData>("SaveData");
}

namespace {

// Slot-save keys of the role-playing save screens; the slot number is appended.
namespace slot {
constexpr const char* SaveSlot = "SaveSlot";
constexpr const char* Name = "Name";
constexpr const char* PlayerID = "PlayerID";
constexpr const char* PlayerLevel = "PlayerLevel";
constexpr const char* PlayerATK = "PlayerATK";
constexpr const char* PlayerDEF = "PlayerDEF";
constexpr const char* PlayerMATK = "PlayerMATK";
constexpr const char* PlayerMDEF = "PlayerMDEF";
constexpr const char* PlayerEXP = "PlayerEXP";
constexpr const char* PlayerMaxEXP = "PlayerMaxEXP";
constexpr const char* PlayerMaxHP = "PlayerMaxHP";
constexpr const char* PlayerHP = "PlayerHP";
constexpr const char* PlayerMaxMP = "PlayerMaxMP";
constexpr const char* PlayerSTP = "PlayerSTP";
constexpr const char* PlayerX = "PlayerX";
constexpr const char* PlayerY = "PlayerY";
constexpr const char* PlayerZ = "PlayerZ";
}  // namespace slot

constexpr const char* kEvaded = "Evaded";

}  // namespace

// ---------------------------------------------------------------------------
// Damage, healing, death

int StatusC::elementPercent(int element) const {
    // Both ends are checked because the element number comes from the payload, and a negative
    // value would turn into a huge index after the cast to size_t.
    if (element < 0 || element >= static_cast<int>(elementEffective.size())) {
        // A payload naming an element this creature has no entry for takes full damage
        // rather than reading past the table.
        eng::Log::error("StatusC '" + gameObject().name() + "': no elementEffective entry for element " +
                        std::to_string(element) + "; using 100%");
        return 100;
    }
    return elementEffective[static_cast<size_t>(element)].effective;
}

std::string StatusC::takeHit(int amount, int element, int defence, HitSource from) {
    // A target already dead loses no health and does not reach Death() again from here, so one
    // kill is counted once. Heal() clears the flag and makes the creature vulnerable again.
    if (dead) return std::to_string(amount);
    if (dodge) return kEvaded;
    // 64-bit so a designer's huge value cannot overflow the percentage product.
    int64_t p = static_cast<int64_t>(elementPercent(element)) * (static_cast<int64_t>(amount) - defence);
    // The product p is in hundredths of a point. Amount 50 against defence 20 at 150% gives p =
    // 4500 and 45 damage. A defence above the amount makes p negative, and that case, like any p
    // below 100, still costs 1 health.
    int damage = p < 100 ? 1 : static_cast<int>(std::min<int64_t>(p / 100, INT32_MAX));
    health -= damage;
    if (health <= 0) {
        // Health is pinned at 0 and the whole record is filled in before Death() is called,
        // because Death() passes death.killer on to gameplay::countDeath().
        health = 0;
        dead = true;
        death.cause = from.cause;
        death.killer = from.attacker;
        death.killerName.clear();
        if (from.attacker) {
            const StatusC* k = from.attacker->getComponent<StatusC>();
            // The name is copied as text so that it outlasts the killer. The object's name stands
            // in when the killer has no StatusC or an empty characterName.
            death.killerName = k && !k->characterName.empty() ? k->characterName : from.attacker->name();
        }
        Death();
    }
    return std::to_string(damage);
}

std::string StatusC::OnDamage(int amount, int element, HitSource from) {
    // The three parts are added at the moment of the hit, so a barrier that starts or ends changes
    // the very next hit without any recalculation.
    return takeHit(amount, element, def + addDef + buffDef, from);
}

std::string StatusC::OnMagicDamage(int amount, int element, HitSource from) {
    return takeHit(amount, element, mdef + addMdef + buffMdef, from);
}

void StatusC::Heal(int hp, int mp) {
    // Capped above by the maximum: 30 of 100 health plus 50 gives 80, plus 90 gives 100. Clearing
    // dead and the record lets later hits count again and a new death start from an empty record.
    health = std::min(health + hp, maxHealth);
    mana = std::min(mana + static_cast<float>(mp), static_cast<float>(maxMana));
    dead = false;
    death = {};
}

void StatusC::spawnDeathBody() {
    // Just the first entry of deathBody is used, so an empty list and an empty first entry are
    // treated alike.
    if (deathBody.empty() || !deathBody[0]) {
        eng::Log::error("StatusC '" + gameObject().name() + "': no deathBody template; no body spawned");
        return;
    }
    eng::instantiate(deathBody[0].get(), transform().position(), transform().rotation());
}

void StatusC::Death() {
    Currentlevel = eng::prefs().getInt(keys::CurrentLevel, 0);
    const std::string& t = gameObject().tag();
    // The tag decides what a death means. Objects with a tag other than the three tested here get
    // their Currentlevel updated and nothing else.
    if (t == "Player") {
        gameplay::playerdead = true;
        // The player's animal is switched off and not destroyed, because gameplay::RevivePlayer()
        // later switches the same object on again and heals it.
        gameObject().setActive(false);
        setTexture = eng::prefs().getInt(keys::SetTexture, 0);
        spawnDeathBody();
    } else if (t == "Enemy" || t == "innocent") {
        // The next two calls still use this object's death record and transform, so they depend on
        // the object staying valid until this method returns.
        eng::destroy(&gameObject());
        gameplay::countDeath(death.killer.get());
        spawnDeathBody();
    }
}

// ---------------------------------------------------------------------------
// Experience and levels

void StatusC::gainEXP(int gain) {
    // Sums pin at the top of the int range: a designer's huge gain never wraps a score negative.
    exp = eng::mathf::addSaturated(exp, gain);
    // The bonus goes into coins and score but not into experience: a gain of 40 adds 40 to exp and
    // pays 65.
    const int payment = eng::mathf::addSaturated(gain, kExpPaymentBonus);
    // Outside a level (no running mission controller) the score has nowhere to go, but
    // coins and experience are still paid.
    if (gameplay::ins) gameplay::ins->addScore(payment);
    eng::funds().add(keys::Coins, payment);
    if (exp >= maxExp) {
        // This check also covers the calls that come back from LevelUp(), since they pass through
        // here too.
        if (maxExp <= 0) {
            // maxExp never grows from 0, so levelling would never end.
            eng::Log::error("StatusC '" + gameObject().name() + "': maxExp " + std::to_string(maxExp) +
                            " cannot level up");
            return;
        }
        // The part above the bar is carried over and not lost: exp 130 with maxExp 100 levels up
        // with 30 left.
        LevelUp(exp - maxExp);
    }
}

// Calls gainEXP() again at its end, so the two methods recurse until the leftover no longer fills
// the bar. Each round takes one full positive maxExp off the experience, which is what brings the
// chain to an end.
void StatusC::LevelUp(int remainingEXP) {
    exp = remainingEXP;
    level += 1;
    statusPoint += kLevelUpStatusPoints;
    maxHealth += kLevelUpHealth;
    // The maximum is raised first, so the refill includes the new points: from 100 the creature
    // ends at 120 of 120. Mana follows the same order.
    health = maxHealth;
    maxMana += kLevelUpMana;
    mana = static_cast<float>(maxMana);
    // Integer arithmetic drops the fraction: 100 grows to 125, and 125 grows to 156. This has to
    // come before gainEXP(0), which compares the leftover with the new bar.
    maxExp = maxExp * kMaxExpGrowthPercent / 100;
    // Pays the level-up bonus and carries on if the leftover already fills the next bar.
    gainEXP(0);
    // Skill learning belongs to the role-playing skill window, which this game omits.
}

void StatusC::CalculateStatus() {
    // Both sums are rebuilt from their parts, so repeated calls do not stack them. With atk 10,
    // weaponAtk 3 and buffAtk 5 the result is 18, and 13 once the buff is back at 0.
    addAtk = atk + buffAtk + weaponAtk;
    addMatk = matk + buffMatk + weaponMatk;
    maxHealth += maxHealth * addHPpercent / 100;
    maxMana += maxMana * addMPpercent / 100;
    // Current values are trimmed to the maximums just computed, and are never raised by this
    // method.
    if (health > maxHealth) health = maxHealth;
    if (mana > static_cast<float>(maxMana)) mana = static_cast<float>(maxMana);
}

// ---------------------------------------------------------------------------
// Status effects

bool StatusC::resisted(int resistance) const {
    // With resistance 30 the chance is 70 and a roll above 70 resists. Resistance 0 gives 100,
    // which no roll exceeds, so the effect lands; 100 or more resists without rolling.
    int chance = 100 - resistance;
    if (chance <= 0) return true;
    return eng::Random::global().range(0, 100) > chance;
}

void StatusC::ApplyAbnormalStat(int statId, float dur) {
    switch (statId) {
        // Poison counts ticks where the other effects count seconds. A dur of 3.9 becomes 3 ticks,
        // which last 3 x 0.7 = 2.1 seconds. Unknown numbers are ignored.
        case 0: startRoutine(OnPoison(static_cast<int>(std::floor(dur)))); break;
        case 1: startRoutine(OnSilence(dur)); break;
        case 2: startRoutine(OnStun(dur)); break;
        case 3: startRoutine(OnWebbedUp(dur)); break;
        default: break;
    }
}

eng::GameObject* StatusC::attachEffect(eng::GameObject* templ, bool ownRotation) {
    if (!templ) return nullptr;
    // The effect becomes a child of this creature's transform. Its rotation comes either from the
    // creature or from the template.
    eng::Quat rot = ownRotation ? transform().rotation() : templ->transform().rotation();
    return eng::instantiate(templ, transform().position(), rot, &transform());
}

eng::Routine StatusC::OnPoison(int hurtTime) {
    // The running flag is tested before the roll, so a second poison neither extends the first nor
    // adds to it.
    if (poison || resisted(statusResist.poisonResist)) co_return;
    poison = true;
    // Fixed once for the whole poisoning: maxHealth 100 loses 2 per tick, even if maxHealth
    // changes meanwhile. Integer division makes the loss 0 for a maxHealth below 50.
    const int loss = maxHealth * kPoisonPercentPerTick / 100;
    // Testing the flag as well as the count lets other code end the poison early by clearing it;
    // the tick already waiting still takes its loss.
    while (poison && hurtTime >= 1) {
        eng::Ref<eng::GameObject> effect = attachEffect(poisonEffect.get(), false);
        co_await eng::Seconds(kPoisonTickSeconds);
        health -= loss;
        if (health < 2) health = 1;  // poison weakens but never kills
        // The effect is held in a Ref and tested after the wait, because it may have been
        // destroyed in the meantime. Each tick creates and removes its own copy.
        if (effect) eng::destroy(effect.get());
        hurtTime -= 1;
        if (hurtTime < 1) poison = false;
    }
    // A poison shorter than one tick would otherwise leave the flag set for good and
    // block every later poison.
    poison = false;
}

eng::Routine StatusC::OnSilence(float dur) {
    // Leaving before the flag is set matters: a refused silence must not clear the flag of the one
    // still running.
    if (silence || resisted(statusResist.silenceResist)) co_return;
    silence = true;
    eng::Ref<eng::GameObject> effect = attachEffect(silenceEffect.get(), true);
    co_await eng::Seconds(dur);
    if (effect) eng::destroy(effect.get());
    silence = false;
}

void StatusC::playStatusClip(const eng::ClipRef& clip) {
    if (!clip) return;
    if (useStateMachine) {
        // By name, so it reaches whichever animation driver this creature carries.
        gameObject().sendMessage("PlayAnim", clip->name);
        return;
    }
    // Without a state machine the clip is played directly on the model's Animation component;
    // lacking a model or that component, the effect goes on without a clip.
    eng::Animation* anim = mainModel ? mainModel->getComponent<eng::Animation>() : nullptr;
    if (!anim) return;
    // The clip is added the first time it is needed. It has to be there before the next line,
    // which dereferences its state to set the layer.
    if (!anim->state(clip->name)) anim->addClip(clip);
    anim->state(clip->name)->layer = kStatusAnimLayer;
    anim->play(clip->name);
}

void StatusC::stopStatusClip(const eng::ClipRef& clip) {
    // With a state machine nothing is stopped here, since the clip was requested by message and
    // not played on the Animation component.
    if (!clip || useStateMachine) return;
    if (eng::Animation* anim = mainModel ? mainModel->getComponent<eng::Animation>() : nullptr) anim->stop(clip->name);
}

// Shared body of stun and web. The flag is a reference used again after the wait, so it must name
// a member of this component and not a caller's local. Template and clip are passed by value so
// the coroutine holds its own copies while it is suspended.
eng::Routine StatusC::disable(bool& flag, eng::Ref<eng::GameObject> effectTemplate, eng::ClipRef clip, float dur,
                              bool ownRotation, int resistance) {
    if (flag || resisted(resistance)) co_return;
    flag = true;
    freeze = true;
    eng::Ref<eng::GameObject> effect = attachEffect(effectTemplate.get(), ownRotation);
    playStatusClip(clip);
    co_await eng::Seconds(dur);
    if (effect) eng::destroy(effect.get());
    stopStatusClip(clip);
    freeze = false;
    flag = false;
}

eng::Routine StatusC::OnStun(float dur) {
    // Returns the routine made by disable() without being a coroutine itself. Stun effects keep
    // the template's rotation, while web effects turn with the creature.
    return disable(stun, stunEffect, stunAnimation, dur, false, statusResist.stunResist);
}

eng::Routine StatusC::OnWebbedUp(float dur) {
    return disable(web, webbedUpEffect, webbedUpAnimation, dur, true, statusResist.webResist);
}

// ---------------------------------------------------------------------------
// Buffs

void StatusC::ApplyBuff(int statId, float dur, int amount) {
    // Numbering starts at 1 here, whereas ApplyAbnormalStat() starts at 0. The duration and amount
    // also swap places on the way to the routines, and a float passed as the int amount would
    // convert implicitly.
    switch (statId) {
        case 1: startRoutine(OnBarrier(amount, dur)); break;
        case 2: startRoutine(OnMagicBarrier(amount, dur)); break;
        case 3: startRoutine(OnBrave(amount, dur)); break;
        case 4: startRoutine(OnFaith(amount, dur)); break;
        default: break;
    }
}

// One body for the four buffs, told apart by the flag and value references, which must name
// members because they are written again after the wait. A buff that is already running refuses a
// new one, even one with a larger amount.
eng::Routine StatusC::buff(bool& flag, int& value, int amount, float dur) {
    if (flag) co_return;
    flag = true;
    value = amount;
    CalculateStatus();
    co_await eng::Seconds(dur);
    // The value goes back to 0 before CalculateStatus() runs, otherwise the expired amount would
    // stay in addAtk or addMatk.
    value = 0;
    flag = false;
    CalculateStatus();
}

eng::Routine StatusC::OnBarrier(int amount, float dur) { return buff(barrier, buffDef, amount, dur); }
eng::Routine StatusC::OnMagicBarrier(int amount, float dur) { return buff(mbarrier, buffMdef, amount, dur); }
eng::Routine StatusC::OnBrave(int amount, float dur) { return buff(brave, buffAtk, amount, dur); }
eng::Routine StatusC::OnFaith(int amount, float dur) { return buff(faith, buffMatk, amount, dur); }

// ---------------------------------------------------------------------------
// Slot save (the role-playing save screens; the game's own flow never calls it)

void StatusC::SaveData() {
    eng::PrefsStore& p = eng::prefs();
    // The slot is chosen beforehand through the SaveSlot preference, with 0 as the default. In
    // slot 2 the name is stored under "Name2" and the level under "PlayerLevel2".
    const std::string n = std::to_string(p.getInt(slot::SaveSlot, 0));
    p.setString(std::string(slot::Name) + n, characterName);
    p.setInt(std::string(slot::PlayerID) + n, characterId);
    p.setInt(std::string(slot::PlayerLevel) + n, level);
    p.setInt(std::string(slot::PlayerATK) + n, atk);
    p.setInt(std::string(slot::PlayerDEF) + n, def);
    p.setInt(std::string(slot::PlayerMATK) + n, matk);
    p.setInt(std::string(slot::PlayerMDEF) + n, mdef);
    p.setInt(std::string(slot::PlayerEXP) + n, exp);
    p.setInt(std::string(slot::PlayerMaxEXP) + n, maxExp);
    p.setInt(std::string(slot::PlayerMaxHP) + n, maxHealth);
    p.setInt(std::string(slot::PlayerHP) + n, health);
    p.setInt(std::string(slot::PlayerMaxMP) + n, maxMana);
    p.setInt(std::string(slot::PlayerSTP) + n, statusPoint);
    const eng::Vec3 pos = transform().position();
    p.setFloat(slot::PlayerX, pos.x);
    p.setFloat(slot::PlayerY, pos.y);
    p.setFloat(slot::PlayerZ, pos.z);
    // Inventory, equipment, quests and skills live in the role-playing windows, which
    // this game omits.
}

}  // namespace prowl
