/*
 * Carries an attack's damage from the attacker to whatever its trigger touches. Setting() rolls
 * the damage once and records the side and owner; onTriggerEnter() later uses those values, so
 * Setting() has to run before the first contact. A contact is filtered by tags, applied to the
 * target's StatusC, then shown through a popup and hit effect. Unless it penetrates, the payload
 * is destroyed after its first hit.
 */
#include "level/BulletStatusC.h"

#include "engine/components/Physics.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "level/DamagePopupC.h"
#include "level/ShowEnemyHealthC.h"
#include "level/StatusC.h"

namespace prowl {

// Names go by position and must follow the enumerators' order.
static const bool kBulletEnumNames =
    (eng::registerEnum<AtkType>({"Physic", "Magic"}),
     eng::registerEnum<Elementala>({"Normal", "Fire", "Ice", "Earth", "Lightning"}), true);

PROWL_COMPONENT(BulletStatusC) {
    r.field<&BulletStatusC::damage>("damage");
    r.field<&BulletStatusC::damageMax>("damageMax");
    r.field<&BulletStatusC::playerAttack>("playerAttack");
    r.field<&BulletStatusC::totalDamage>("totalDamage");
    r.field<&BulletStatusC::variance>("variance");
    r.field<&BulletStatusC::shooterTag>("shooterTag");
    r.field<&BulletStatusC::shooter>("shooter").filledAtRunTime("set by the attacker when it spawns the payload");
    r.field<&BulletStatusC::Popup>("Popup");
    r.field<&BulletStatusC::hitEffect>("hitEffect");
    r.field<&BulletStatusC::flinch>("flinch");
    r.field<&BulletStatusC::penetrate>("penetrate");
    r.field<&BulletStatusC::popDamage>("popDamage");
    r.field<&BulletStatusC::AttackType>("AttackType");
    r.field<&BulletStatusC::element>("element");
}

namespace {

// Which side a payload hits, and where its popup appears.
enum class HitRow { None, Attacker, Enemy };

// Tag pairs not listed here give None, and the contact then neither does damage nor uses up the
// payload. For example, Player against Enemy gives Attacker, and Enemy against Ally gives Enemy.
HitRow rowFor(const std::string& shooterTag, const std::string& targetTag) {
    if (shooterTag == "Player")
        return targetTag == "Enemy" || targetTag == "innocent" ? HitRow::Attacker : HitRow::None;
    if (shooterTag == "Ally") return targetTag == "innocent" ? HitRow::Attacker : HitRow::None;
    if (shooterTag == "Enemy") return targetTag == "Player" || targetTag == "Ally" ? HitRow::Enemy : HitRow::None;
    return HitRow::None;
}

}  // namespace

void BulletStatusC::Setting(int str, int mag, std::string tag, eng::GameObject* owner) {
    shooterTag = std::move(tag);
    shooter = owner;
    playerAttack = AttackType == AtkType::Physic ? str : mag;
    eng::Random& rng = eng::Random::global();
    const int r1 = rng.range(damage, damageMax);
    const int r2 = rng.range(100 - variance, 100 + variance);
    // r2 is a percentage, and multiplying before the integer division keeps its effect. With
    // playerAttack 20, r1 5 and r2 110 this is 2750 / 100 = 27, the fraction dropped.
    totalDamage = r2 * (playerAttack + r1) / 100;
}

void BulletStatusC::start() {
    if (variance >= kMaxVariance) variance = kMaxVariance;
    if (variance <= kMinVariance) variance = kMinVariance;
}

void BulletStatusC::onTriggerEnter(eng::Collider& other) {
    // Already spent in this physics step: its removal is only pending.
    if (gameObject().isDestroyed()) return;
    eng::GameObject& target = other.gameObject();
    const HitRow row = rowFor(shooterTag, target.tag());
    if (row == HitRow::None) return;
    StatusC* status = target.getComponent<StatusC>();
    if (!status) {
        eng::Log::error("BulletStatusC: '" + target.name() + "' is tagged " + target.tag() +
                        " but has no StatusC; hit ignored");
        return;
    }
    // A missing template is logged but does not stop the hit; damage is still dealt.
    if (!Popup) eng::Log::error("BulletStatusC '" + gameObject().name() + "': no Popup template set");

    const eng::Vec3 here = transform().position();
    const eng::Vec3 there = target.transform().position();
    eng::GameObject* popup = nullptr;
    // This popup appears at the target and is made before the damage is dealt, so its number is
    // filled in further down. The Enemy row makes its popup after the damage, at the payload's own
    // position.
    if (row == HitRow::Attacker) popup = eng::instantiate(Popup.get(), there, transform().rotation());

    const int el = static_cast<int>(element);
    const HitSource from{DeathCause::Creature, shooter.get()};
    // The number shown is what the status returns, which need not equal totalDamage.
    popDamage = AttackType == AtkType::Physic ? status->OnDamage(totalDamage, el, from)
                                              : status->OnMagicDamage(totalDamage, el, from);

    // The shooter may be unset by the time of the hit; the damage has been dealt either way.
    if (row == HitRow::Attacker && shooter) {
        if (auto* display = shooter->getComponent<ShowEnemyHealthC>())
            display->GetHP(status->maxHealth, &target, target.name());
    }
    if (row == HitRow::Enemy) popup = eng::instantiate(Popup.get(), here, transform().rotation());

    if (popup)
        if (auto* text = popup->getComponent<DamagePopupC>()) text->damage = popDamage;

    if (hitEffect) eng::instantiate(hitEffect.get(), here, transform().rotation());
    // The direction points from the payload to the target with length 1: an offset of (3, 0, 4)
    // becomes (0.6, 0, 0.8).
    if (flinch) target.sendMessage("Flinch", (there - here).normalized());
    // A penetrating payload lives on and deals the same rolled totalDamage to the next target.
    if (!penetrate) eng::destroy(&gameObject());
}

}  // namespace prowl
