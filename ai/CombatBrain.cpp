// The shared combat state machine of ownAI and AIsetC (see CombatBrain.h).
#include "ai/CombatBrain.h"

#include "ai/AIsetC.h"
#include "ai/ownAI.h"
#include "engine/components/Animation.h"
#include "engine/components/AudioSource.h"
#include "engine/components/Physics.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "level/BulletStatusC.h"
#include "level/StatusC.h"

namespace prowl {

static const bool kAIStateNames = (eng::registerEnum<AIState>({"Moving", "Pausing", "Idle", "Patrol"}), true);

template <class D>
void CombatBrain<D>::start() {
    D& s = self();
    s.beforeStart();
    // Both fall back to the creature itself before anything below uses them; the animator look-up
    // further down dereferences mainModel without a test.
    if (!s.attackPoint) s.attackPoint = &gameObject();
    if (!s.mainModel) s.mainModel = &gameObject();
    status_ = getComponent<StatusC>();
    controller_ = getComponent<eng::CharacterController>();
    if (StatusC* st = status()) {
        st->useStateMachine = s.useStateMachine;
        st->mainModel = s.mainModel.get();
        s.atk = st->atk;
        s.matk = st->matk;
    }
    s.followState = AIState::Idle;
    eng::Animation* a = legacy();
    if (!s.useStateMachine) {
        if (a && s.idleAnimation) a->play(s.idleAnimation->name);
    } else if (!s.animator) {
        s.animator = s.mainModel->template getComponent<eng::Animator>();
    }
    s.afterStart(a);
}

template <class D>
bool CombatBrain<D>::hurt() const {
    StatusC* st = status();
    return st && st->health < st->maxHealth;
}

template <class D>
eng::Animation* CombatBrain<D>::legacy() const {
    const D& s = self();
    return s.mainModel ? s.mainModel->template getComponent<eng::Animation>() : nullptr;
}

template <class D>
eng::Vec3 CombatBrain<D>::GetDestination() const {
    // Taking the creature's own height keeps lookAt from tilting it and makes distances to this
    // point level ones: from (0, 1, 0), a target at (3, 5, 4) gives (3, 1, 4), which is 5 away,
    // while the full distance is about 6.4. Without a target the result is the creature's own
    // position, at distance 0.
    const D& s = self();
    eng::Vec3 own = transform().position();
    if (!s.followTarget) return own;
    eng::Vec3 t = s.followTarget->transform().position();
    return {t.x, own.y, t.z};
}

template <class D>
void CombatBrain<D>::runOn() {
    D& s = self();
    if (s.useStateMachine) {
        if (s.animator) s.animator->setBool("run", true);
    } else if (eng::Animation* a = legacy()) {
        s.chaseClip(*a);
    }
}

template <class D>
void CombatBrain<D>::runOff() {
    D& s = self();
    if (s.useStateMachine) {
        if (s.animator) s.animator->setBool("run", false);
    } else if (eng::Animation* a = legacy()) {
        if (s.idleAnimation) a->crossFade(s.idleAnimation->name, kFade);
    }
}

template <class D>
void CombatBrain<D>::beginChase() {
    self().followState = AIState::Moving;
    runOn();
}

template <class D>
void CombatBrain<D>::faceTarget() {
    if (self().followTarget) transform().lookAt(GetDestination());
}

template <class D>
void CombatBrain<D>::playAction(const std::string& name) {
    D& s = self();
    if (name.empty()) return;
    if (s.useStateMachine) {
        if (s.animator) s.animator->play(name);
    } else if (eng::Animation* a = legacy()) {
        a->play(name);
    }
}

template <class D>
void CombatBrain<D>::playVoice(const eng::AudioClipRef& clip) {
    if (!clip) return;
    if (auto* src = getComponent<eng::AudioSource>()) src->playOneShot(clip);
}

template <class D>
void CombatBrain<D>::spawnPayload(const eng::GameObject* prefab, const char* shooterTag) {
    D& s = self();
    // A creature without a payload template or attack point just swings at the air.
    if (!prefab || !s.attackPoint) return;
    eng::Transform& at = s.attackPoint->transform();
    eng::GameObject* copy = eng::instantiate(prefab, at.position(), at.rotation());
    if (!copy) return;
    if (auto* payload = copy->getComponent<BulletStatusC>()) payload->Setting(s.atk, s.matk, shooterTag, &gameObject());
}

template <class D>
void CombatBrain<D>::update() {
    D& s = self();
    // The hook comes first because the enemy searches for its target there, and the test of
    // followTarget below must see the result.
    s.beforeFrame();
    if (s.useStateMachine && s.animator) s.animator->setBool("hurt", s.flinch);
    if (s.flinch) return;
    StatusC* st = status();
    // Attack and UseSkill hold freeze from the cast to the end of the delay, which keeps the state
    // machine from moving or attacking meanwhile.
    if (s.freeze || (st && st->freeze) || !s.followTarget) return;

    eng::Vec3 pos = transform().position();
    eng::Vec3 targetPos = s.followTarget->transform().position();
    switch (s.followState) {
        case AIState::Idle: {
            s.distance = eng::Vec3::distance(pos, GetDestination());
            float height = std::fabs(pos.y - targetPos.y);
            // Damage overrides both limits. With a detectRange of 15, an unhurt creature notices a
            // target 10 away and 4 higher, but not one 10 away and 5 higher.
            if (hurt() || (s.distance < s.detectRange && height <= kMaxNoticeHeight)) beginChase();
            break;
        }
        case AIState::Moving: {
            float full = eng::Vec3::distance(pos, targetPos);
            if (full <= s.approachDistance) {
                // Leaving Moving before the routine starts means that later frames cannot start a
                // second attack from here; Attack repeats itself through CheckDistance.
                s.followState = AIState::Pausing;
                runOff();
                startRoutine(Attack());
            } else if (full >= s.lostSight) {
                // Refilling the health also makes hurt() false; otherwise Idle would take up the
                // chase again on the next frame.
                if (st) st->health = st->maxHealth;
                s.followState = AIState::Idle;
                runOff();
            } else {
                if (controller_) controller_->move(transform().forward() * (s.speed * eng::time().deltaTime));
                if constexpr (D::kTurnWhileChasing) faceTarget();
            }
            break;
        }
        case AIState::Pausing:
            faceTarget();
            s.distance = eng::Vec3::distance(transform().position(), GetDestination());
            if (s.distance > s.approachDistance) beginChase();
            break;
        case AIState::Patrol: break;
    }
}

template <class D>
eng::Routine CombatBrain<D>::Attack() {
    D& s = self();
    // A hit taken before this attack must not cancel it, so the flag starts clear; Flinch sets it
    // again if a hit lands during the cast.
    s.cancelAttack = false;
    s.freeze = true;
    s.attacking = true;
    playAction(s.attackClip());
    co_await eng::Seconds(s.attackCast);
    // Only the cast can be broken off. It then ends without a payload, and freeze has to be
    // released here or update would keep returning early. Flinch has already set the state to
    // Moving, so update decides anew.
    if (s.cancelAttack) {
        s.freeze = false;
        s.attacking = false;
        co_return;
    }
    if (!s.flinch) playVoice(s.attackVoice);
    spawnPayload(s.bulletPrefab.get(), D::kAttackTag);
    co_await eng::Seconds(s.attackDelay);
    s.freeze = false;
    s.attacking = false;
    runOn();
    // In range this starts the next attack, so a standing fight repeats without update: a cast of
    // 0.3 and a delay of 0.5 seconds give a payload about every 0.8 seconds. The loop ends when a
    // cast is cancelled or the target is gone or farther than approachDistance.
    CheckDistance();
}

template <class D>
void CombatBrain<D>::CheckDistance() {
    D& s = self();
    if (!s.followTarget) {
        runOff();
        s.followState = AIState::Idle;
        return;
    }
    float full = eng::Vec3::distance(transform().position(), s.followTarget->transform().position());
    if (full <= s.approachDistance) {
        faceTarget();
        startRoutine(Attack());
    } else {
        beginChase();
    }
}

template <class D>
eng::Routine CombatBrain<D>::KnockBack() {
    self().flinch = true;
    co_await eng::Seconds(kFlinchTime);
    self().flinch = false;
}

template <class D>
void CombatBrain<D>::Flinch(eng::Vec3) {
    D& s = self();
    if (s.stability) return;
    StatusC* st = status();
    if (st && st->health > 0) playVoice(s.hurtVoice);
    s.cancelAttack = true;
    faceTarget();
    startRoutine(KnockBack());
    if (!s.useStateMachine)
        if (eng::Animation* a = legacy()) s.hurtClips(*a);
    // Even an idle creature takes up the chase when hit; once flinch clears, Moving checks the
    // range and may attack straight away.
    s.followState = AIState::Moving;
}

template <class D>
void CombatBrain<D>::ActivateSkill(eng::Ref<eng::GameObject> skill, float, float, std::string anim, float dist) {
    startRoutine(UseSkill(skill, self().attackCast, self().attackDelay, std::move(anim), dist));
}

template <class D>
eng::Routine CombatBrain<D>::UseSkill(eng::Ref<eng::GameObject> skill, float castTime, float delay, std::string anim,
                                      float dist) {
    D& s = self();
    s.cancelAttack = false;
    StatusC* st = status();
    // castSkill keeps a second skill out while one runs. These refusals come before freeze is set,
    // so they leave nothing to release.
    if (s.flinch || !s.followTarget || s.castSkill) co_return;
    if (eng::Vec3::distance(transform().position(), s.followTarget->transform().position()) >= dist) co_return;
    if (st && (st->silence || st->freeze)) co_return;
    s.freeze = true;
    s.castSkill = true;
    playAction(anim);
    co_await eng::Seconds(castTime);
    if (s.cancelAttack) {
        s.freeze = false;
        s.castSkill = false;
        co_return;
    }
    spawnPayload(skill.get(), D::kSkillTag);
    co_await eng::Seconds(delay);
    s.freeze = false;
    s.castSkill = false;
    // Unlike Attack, this ends without CheckDistance: the routine leaves followState alone, and
    // the next update goes on from it.
    runOn();
}

// The member bodies live in this file alone, so a further creature type needs its own line here to
// link.
template class CombatBrain<ownAI>;
template class CombatBrain<AIsetC>;

}  // namespace prowl
