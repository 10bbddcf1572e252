/*
 * Moves and fights for a companion in two interlocking halves: update() steps a state machine once
 * per frame, while the routines Attack, MeleeDash and KnockBack time the blows across frames. They
 * talk through the flags freeze, meleefwd, flinch and cancelAttack, which update() tests in a
 * fixed order to dash, hold still or slide back before the state machine gets its turn. A combo
 * ends in CheckDistance(), which either starts the next Attack or sets the state from which
 * update() carries on. StatusC, cached by start(), supplies the attack values, the health and the
 * dead and frozen flags.
 */
#include "ai/AIfriendC.h"

#include <cmath>
#include <limits>

#include "engine/components/Animation.h"
#include "engine/components/AudioSource.h"
#include "engine/components/Physics.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "level/BulletStatusC.h"
#include "level/StatusC.h"
#include "survival/Enterwater.h"

namespace prowl {

// The names are listed in the order of the enumerators' values, so "Escape" stands third because
// AIStatef::Escape is 2; a new enumerator needs its name at the same place. The comma expression
// runs both registrations during static initialisation and leaves true as the value.
static const bool kFriendEnumNames =
    (eng::registerEnum<AIStatef>({"Moving", "Pausing", "Escape", "Idle", "FollowMaster"}),
     eng::registerEnum<AIatkType>({"Immobile", "MeleeDash"}), true);

PROWL_COMPONENT(AIfriendC) {
    r.field<&AIfriendC::master>("master").filledAtRunTime(
        "the summoner (pets) or the chosen animal, set when it appears");
    r.field<&AIfriendC::mainModel>("mainModel");
    r.field<&AIfriendC::useStateMachine>("useStateMachine");
    r.field<&AIfriendC::animator>("animator").filledAtRunTime("taken from mainModel when empty");
    r.field<&AIfriendC::followTarget>("followTarget").filledAtRunTime("the nearest enemy, else dummyTarget");
    r.field<&AIfriendC::approachDistance>("approachDistance");
    r.field<&AIfriendC::detectRange>("detectRange");
    r.field<&AIfriendC::lostSight>("lostSight");
    r.field<&AIfriendC::speed>("speed");
    r.field<&AIfriendC::movingAnimation>("movingAnimation");
    r.field<&AIfriendC::idleAnimation>("idleAnimation");
    r.field<&AIfriendC::attackAnimation>("attackAnimation");
    r.field<&AIfriendC::hurtAnimation>("hurtAnimation");
    r.field<&AIfriendC::flinch>("flinch");
    r.field<&AIfriendC::stability>("stability");
    r.field<&AIfriendC::freeze>("freeze");
    r.field<&AIfriendC::attackPrefab>("attackPrefab");
    r.field<&AIfriendC::attackPoint>("attackPoint");
    r.field<&AIfriendC::dummyTarget>("dummyTarget").filledByTheScene();
    r.field<&AIfriendC::attackCast>("attackCast");
    r.field<&AIfriendC::attackDelay>("attackDelay");
    // A value set here does not last: start() overwrites continueAttack with the number of attack
    // clips, followState with FollowMaster, and atk and mag with the status's figures when there
    // is a status.
    r.field<&AIfriendC::continueAttack>("continueAttack");
    r.field<&AIfriendC::continueAttackDelay>("continueAttackDelay");
    r.field<&AIfriendC::followState>("followState");
    r.field<&AIfriendC::distance>("distance");
    r.field<&AIfriendC::masterDistance>("masterDistance");
    r.field<&AIfriendC::atk>("atk");
    r.field<&AIfriendC::mag>("mag");
    r.field<&AIfriendC::cancelAttack>("cancelAttack");
    r.field<&AIfriendC::meleefwd>("meleefwd");
    r.field<&AIfriendC::attackType>("attackType");
    r.field<&AIfriendC::attackVoice>("attackVoice");
    r.field<&AIfriendC::hurtVoice>("hurtVoice");
    r.method<&AIfriendC::Flinch>("Flinch");
    r.method<&AIfriendC::CheckDistance>("CheckDistance");
    r.method<&AIfriendC::FindClosest>("FindClosest");
}

namespace {
// Distance on the ground plane: the target point is lifted to the height of `from` first. From (0,
// 0, 0) to (3, 10, 4) gives 5, however high the other one stands.
float horizontal(eng::Vec3 from, eng::Vec3 to) { return eng::Vec3::distance(from, {to.x, from.y, to.z}); }
}  // namespace

void AIfriendC::start() {
    gameObject().setTag(kOwnTag);
    if (!mainModel) mainModel = &gameObject();
    status_ = getComponent<StatusC>();
    controller_ = getComponent<eng::CharacterController>();
    if (StatusC* st = status()) {
        st->mainModel = mainModel.get();
        st->useStateMachine = useStateMachine;
    }
    if (!master) eng::Log::info(kNoMaster);
    if (!attackPoint) attackPoint = &gameObject();
    // A combo has one strike per entry, even when the entry holds no clip. An empty list gives 0,
    // and Attack() then only waits out attackDelay and calls CheckDistance().
    continueAttack = int(attackAnimation.size());
    if (StatusC* st = status()) {
        atk = st->atk;
        mag = st->matk;
    }
    followState = AIStatef::FollowMaster;
    if (useStateMachine) {
        if (!animator) animator = mainModel->getComponent<eng::Animator>();
        if (animator) animator->setBool("run", true);
    } else if (eng::Animation* a = legacy()) {
        // The same clips that runOn(LandRun) would choose: the moving clip while swimming, "Run"
        // on land.
        if (Enterwater::swim) {
            if (movingAnimation) a->crossFade(movingAnimation->name, kFade);
        } else {
            a->play(kRunClip);
        }
        // Flinch() starts the hurt clip and fades the moving clip in straight after it; the higher
        // layer lets the hurt clip show over it.
        if (hurtAnimation)
            if (eng::ClipState* s = a->state(hurtAnimation->name)) s->layer = kHurtLayer;
    }
    // Done once, so only a master assigned before start() is exempted from collisions with the
    // companion.
    if (master) {
        auto* mine = getComponent<eng::Collider>();
        auto* theirs = master->getComponent<eng::Collider>();
        if (mine && theirs) eng::physics::ignoreCollision(mine, theirs);
    }
}

eng::Animation* AIfriendC::legacy() const { return mainModel ? mainModel->getComponent<eng::Animation>() : nullptr; }

// The target's position brought to the companion's own height, so that lookAt() turns it without
// tilting it up or down. Without a target it returns the companion's own position, which makes any
// distance measured to it 0; callers have to test followTarget themselves.
eng::Vec3 AIfriendC::GetDestination() const {
    eng::Vec3 own = transform().position();
    if (!followTarget) return own;
    eng::Vec3 t = followTarget->transform().position();
    return {t.x, own.y, t.z};
}

// Flattened to the companion's height like GetDestination(), but without a master it gives the
// world origin, so the result means something only while master is set.
eng::Vec3 AIfriendC::GetMasterPosition() const {
    if (!master) return eng::Vec3::zero();
    eng::Vec3 m = master->transform().position();
    return {m.x, transform().position().y, m.z};
}

void AIfriendC::runOn(RunChoice choice) {
    if (useStateMachine) {
        if (animator) animator->setBool("run", true);
        return;
    }
    eng::Animation* a = legacy();
    if (!a) return;
    // Plain takes the moving clip everywhere, and the other two swap with the water. LandMove on
    // land is true != false, the moving clip; while swimming it is true != true, so "Run". LandRun
    // is the reverse: "Run" on land, the moving clip while swimming.
    bool moveClip = choice == RunChoice::Plain || (choice == RunChoice::LandMove) != Enterwater::swim;
    if (!moveClip) a->play(kRunClip);
    else if (movingAnimation) a->crossFade(movingAnimation->name, kFade);
}

void AIfriendC::runOff() {
    if (useStateMachine) {
        if (animator) animator->setBool("run", false);
    } else if (eng::Animation* a = legacy()) {
        if (idleAnimation) a->crossFade(idleAnimation->name, kFade);
    }
}

void AIfriendC::faceTarget() {
    if (followTarget) transform().lookAt(GetDestination());
}

void AIfriendC::playVoice(const eng::AudioClipRef& clip) {
    if (!clip) return;
    if (auto* src = getComponent<eng::AudioSource>()) src->playOneShot(clip);
}

void AIfriendC::searchNearby(eng::Vec3 from) {
    // One list for every companion: it grows to the densest crowd once, not once per companion.
    static std::vector<eng::Collider*> hits;
    // The list is static and keeps the previous caller's hits, so it must be emptied before each
    // query and not be relied on after this method returns.
    hits.clear();
    eng::physics::overlapSphere(from, detectRange, hits);
    for (eng::Collider* c : hits)
        if (c->gameObject().compareTag("Enemy")) followTarget = &c->gameObject();
    if (!followTarget) followTarget = dummyTarget;
}

// Compares squared distances, which rank the same as real ones without a square root: enemies 4
// and 9 away compare as 16 and 81. There is no range limit here, so the states have to check the
// distance. On a tie the first in the tag list stays.
eng::GameObject* AIfriendC::closestEnemy() const {
    eng::Vec3 pos = transform().position();
    eng::GameObject* best = nullptr;
    float bestSqr = std::numeric_limits<float>::infinity();
    for (eng::GameObject* o : eng::world().taggedObjects("Enemy")) {
        if (!o->activeInHierarchy() || o->isDestroyed()) continue;
        float d = (o->transform().position() - pos).sqrMagnitude();
        if (d < bestSqr) {
            bestSqr = d;
            best = o;
        }
    }
    return best;
}

// Leaves the current target alone when no enemy is found, rather than clearing it.
void AIfriendC::FindClosest() {
    if (eng::GameObject* best = closestEnemy()) followTarget = best;
}

// Acts only when the status's `dead` differs from down_, so the fall and the getting up each run
// once and not on every frame. Without a status the companion counts as alive.
bool AIfriendC::down(StatusC* st) {
    const bool dead = st && st->dead;
    if (dead == down_) return down_;
    down_ = dead;
    if (down_) {
        // Stopping the routines cuts them off in the middle of a wait, so they no longer reach the
        // lines that lower their flags. The flags are cleared by hand, or a companion healed later
        // would stay frozen, dashing or flinching.
        stopAllRoutines();
        freeze = meleefwd = flinch = false;
        followTarget = nullptr;
        gameObject().setTag(kDownTag);
        if (!useStateMachine)
            if (eng::Animation* a = legacy(); a && hurtAnimation) a->play(hurtAnimation->name);
        if (useStateMachine && animator) animator->setBool("run", false);
    } else {
        gameObject().setTag(kOwnTag);
        followState = AIStatef::FollowMaster;
        runOn(RunChoice::Plain);
    }
    return down_;
}

void AIfriendC::update() {
    StatusC* st = status();
    if (down(st)) return;
    // The target is the last enemy touching the sphere around the pet, and then the nearest
    // enemy of all when there is one. On the way to the chase below the nearest one decides
    // whenever an enemy lives, so the sphere is asked only when none does; the frames that
    // stop short of the chase ask it at once.
    const eng::Vec3 seenFrom = transform().position();
    const float dt = eng::time().deltaTime;
    const bool statusFrozen = st && st->freeze;
    // Mirrors the early returns below: true exactly when none of them will be taken. A return
    // added or changed there needs the same change here, or a frame would search twice or not at
    // all.
    const bool chases = master && !(meleefwd && !statusFrozen) && !freeze && !statusFrozen && !flinch;
    if (chases) eng::physics::flushPending();  // what the sphere's query would have done first
    else searchNearby(seenFrom);
    if (!master) {
        // Without a master a pet has no reason to be: its status handles the death.
        if (st) st->Death();
        return;
    }
    // Must come before the freeze test: Attack() raises freeze before it starts the dash, so the
    // other order would hold the companion in place. A dash covers about 5 * 0.2 = 1 unit.
    if (meleefwd && !statusFrozen) {
        if (controller_) controller_->move(transform().forward() * (kDashSpeed * dt));
        return;
    }
    // Attack() holds freeze through its strikes, so the state machine below stands still meanwhile
    // and followState keeps its value.
    if (freeze || statusFrozen) return;
    if (useStateMachine && animator) animator->setBool("hurt", flinch);
    if (flinch) {
        cancelAttack = true;
        // simpleMove is given a speed in units per second, whereas move gets this frame's step,
        // hence no dt here.
        if (controller_) controller_->simpleMove(-transform().forward() * kKnockBackSpeed);
        return;
    }
    eng::Vec3 pos = transform().position();
    // pos is read again after the jump because the states below measure from it, while the
    // fallback search still uses seenFrom, the place before the jump.
    if (eng::Vec3::distance(pos, master->transform().position()) > kTeleportDistance) {
        transform().setPosition(master->transform().position());
        pos = transform().position();
    }
    if (eng::GameObject* best = closestEnemy()) followTarget = best;
    else searchNearby(seenFrom);

    switch (followState) {
        case AIStatef::FollowMaster:
            // Full distance here, but ground distance in Idle. The ground distance is never the
            // larger one, so a companion that has just stopped at 3 is not sent off again until
            // the gap really widens.
            if (eng::Vec3::distance(pos, master->transform().position()) <= kNearMaster) {
                followState = AIStatef::Idle;
                runOff();
            } else {
                // The step comes before the turn, so it follows the heading set on the previous
                // frame.
                if (controller_) controller_->move(transform().forward() * (speed * dt));
                transform().lookAt(GetMasterPosition());
            }
            break;
        case AIStatef::Idle: {
            distance = horizontal(pos, GetDestination());
            masterDistance = horizontal(pos, GetMasterPosition());
            // followTarget has to be tested first: without one, distance is 0 and would pass as
            // near. The height limit keeps the companion from going after an enemy far above or
            // below it.
            bool near = followTarget && distance < detectRange &&
                        std::fabs(pos.y - followTarget->transform().position().y) <= kMaxNoticeHeight;
            if (near) {
                followState = AIStatef::Moving;
                runOn(RunChoice::LandMove);
            } else if (masterDistance > kNearMaster) {
                followState = AIStatef::FollowMaster;
                runOn(RunChoice::LandMove);
            }
            break;
        }
        case AIStatef::Moving: {
            masterDistance = horizontal(pos, GetMasterPosition());
            // The leash to the master is checked before the target, so it wins even with an enemy
            // in reach. With the default detectRange of 15 the chase ends beyond 20.
            if (masterDistance > detectRange + kChaseLeash) {
                followState = AIStatef::FollowMaster;
                runOn(RunChoice::LandRun);
                break;
            }
            if (!followTarget) {
                // Nothing to chase (no enemy and no dummy target): stand down.
                followState = AIStatef::Idle;
                runOff();
                break;
            }
            float full = eng::Vec3::distance(pos, followTarget->transform().position());
            if (full <= approachDistance) {
                followState = AIStatef::Pausing;
                runOff();
                // Pausing is set before the combo starts and stays set while strike follows
                // strike, until the distance checks or a flinch change it.
                startRoutine(Attack());
            } else if (full >= lostSight) {
                // Losing the target this way also restores full health.
                if (st) st->health = st->maxHealth;
                followState = AIStatef::Idle;
                runOff();
            } else {
                if (controller_) controller_->move(transform().forward() * (speed * dt));
                faceTarget();
            }
            break;
        }
        // Runs only while freeze is down, for instance during the delay after a cancelled combo,
        // so this shorter leash of 12 does not interrupt a strike.
        case AIStatef::Pausing:
            faceTarget();
            distance = horizontal(transform().position(), GetDestination());
            masterDistance = horizontal(transform().position(), GetMasterPosition());
            if (masterDistance > kPausingLeash) {
                followState = AIStatef::FollowMaster;
                runOn(RunChoice::LandMove);
            } else if (distance > approachDistance) {
                followState = AIStatef::Moving;
                runOn(RunChoice::LandMove);
            }
            break;
        case AIStatef::Escape: break;
    }
}

eng::Routine AIfriendC::Attack() {
    if (StatusC* st = status()) {
        atk = st->atk;
        mag = st->matk;
    }
    // Lowered once per combo and not per strike, so a flinch between two strikes still cancels the
    // next one.
    cancelAttack = false;
    int c = 0;
    if (flinch) co_await eng::NextFrame();
    while (c < continueAttack && followTarget) {
        freeze = true;
        if (attackType == AIatkType::MeleeDash) startRoutine(MeleeDash());
        faceTarget();
        if (c < int(attackAnimation.size())) {
            if (const eng::ClipRef& clip = attackAnimation[size_t(c)]) {
                if (useStateMachine) {
                    if (animator) animator->play(clip->name);
                } else if (eng::Animation* a = legacy()) {
                    a->playQueuedNow(clip->name);
                }
            }
        }
        co_await eng::Seconds(attackCast);
        bool statusFrozen = status() && status()->freeze;
        if (flinch || statusFrozen) {
            freeze = false;
            // Setting c to the strike count makes this the last pass of the loop, whichever branch
            // below is taken.
            c = continueAttack;
            co_await eng::NextFrame();
            statusFrozen = status() && status()->freeze;
        }
        // cancelAttack outlasts the flinch itself. A hit 0.1 seconds into a 0.5 second cast has
        // flinch lowered again at 0.3, yet the strike is still called off at 0.5 and no payload
        // appears.
        if (cancelAttack && !statusFrozen) {
            freeze = false;
            c = continueAttack;
        } else {
            // Voices and clips are separate lists of independent length, so the index is checked
            // against this one too.
            if (c >= 0 && c < int(attackVoice.size())) playVoice(attackVoice[size_t(c)]);
            if (attackPrefab && attackPoint) {
                eng::Transform& at = attackPoint->transform();
                if (eng::GameObject* copy = eng::instantiate(attackPrefab.get(), at.position(), at.rotation()))
                    if (auto* payload = copy->getComponent<BulletStatusC>())
                        payload->Setting(atk, mag, kShooterTag, &gameObject());
            }
            ++c;
            co_await eng::Seconds(continueAttackDelay);
        }
    }
    // After a completed combo freeze is still up and the companion stands still through this
    // delay; after a cancelled one it is already down and update() moves it meanwhile.
    co_await eng::Seconds(attackDelay);
    freeze = false;
    CheckDistance();
}

// Only times the flag; the movement itself happens in update() on the frames in between.
eng::Routine AIfriendC::MeleeDash() {
    meleefwd = true;
    co_await eng::Seconds(kDashTime);
    meleefwd = false;
}

eng::Routine AIfriendC::KnockBack() {
    flinch = true;
    co_await eng::Seconds(kFlinchTime);
    flinch = false;
}

// Decides what follows a combo. Its leash is looser than the chase's, 15 + 8 = 23 against 20 by
// default, so a fight is not dropped as early as a chase. Within approachDistance the next Attack
// starts directly, without going through Moving.
void AIfriendC::CheckDistance() {
    masterDistance = horizontal(transform().position(), GetMasterPosition());
    if (masterDistance > detectRange + kComboLeash) {
        followState = AIStatef::FollowMaster;
        runOn(RunChoice::Plain);
        return;
    }
    if (!followTarget) {
        runOff();
        followState = AIStatef::Idle;
        return;
    }
    if (eng::Vec3::distance(transform().position(), followTarget->transform().position()) <= approachDistance) {
        faceTarget();
        startRoutine(Attack());
    } else {
        followState = AIStatef::Moving;
        runOn(RunChoice::Plain);
    }
}

// The direction passed in is ignored. The companion is turned to its target first, because
// update() pushes it backwards along its facing while flinch is up, which then leads away from the
// target. With stability set nothing happens at all, neither voice nor cancelled strike.
void AIfriendC::Flinch(eng::Vec3) {
    if (stability || down_) return;
    StatusC* st = status();
    if (st && st->health > 0) playVoice(hurtVoice);
    cancelAttack = true;
    faceTarget();
    startRoutine(KnockBack());
    if (!useStateMachine) {
        if (eng::Animation* a = legacy()) {
            if (hurtAnimation) a->playQueuedNow(hurtAnimation->name);
            if (movingAnimation) a->crossFade(movingAnimation->name, kFade);
        }
    }
    followState = AIStatef::Moving;
}

}  // namespace prowl
