/*
 * Flies a projectile by writing its transform every frame, and ends it on whichever comes first:
 * the timer set in start or a collider tagged Wall.
 */
#include "player/BulletShotC.h"

#include "engine/components/Physics.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "level/BulletStatusC.h"

namespace prowl {

PROWL_COMPONENT(BulletShotC) {
    r.field<&BulletShotC::Speed>("Speed");
    r.field<&BulletShotC::relativeDirection>("relativeDirection");
    r.field<&BulletShotC::duration>("duration");
    r.field<&BulletShotC::shooterTag>("shooterTag");
    r.field<&BulletShotC::hitEffect>("hitEffect");
}

void BulletShotC::start() {
    // A payload on the same object overrides the registered hitEffect, even when the payload's own
    // is empty.
    if (auto* payload = getComponent<BulletStatusC>()) hitEffect = payload->hitEffect;
    if (auto* body = getComponent<eng::Rigidbody>()) body->isKinematic = true;
    eng::destroy(&gameObject(), duration);
}

void BulletShotC::update() {
    eng::Transform& t = transform();
    // relativeDirection is not normalized, so its length scales the speed; at length 1 and Speed
    // 20, a 0.05 s frame covers 1 unit.
    t.setPosition(t.position() + t.rotation() * relativeDirection * (Speed * eng::time().deltaTime));
}

void BulletShotC::onTriggerEnter(eng::Collider& other) {
    if (!other.gameObject().compareTag("Wall")) return;
    // Already ended in this physics step (another wall, or a target took it).
    if (gameObject().isDestroyed()) return;
    if (hitEffect) eng::instantiate(hitEffect.get(), transform().position(), transform().rotation());
    eng::destroy(&gameObject());
}

}  // namespace prowl
