/*
 * Runs the animal's combos, skill casts, hurt reaction and skill icons. Triggers add to conCombo,
 * and the combo routine spends one per hit while c steps through the clip slots. isCasting keeps
 * update from starting another combo or skill meanwhile. Combos and skills both end in
 * spawnPayload, which passes on the strength values copied from StatusC. awake has to come first,
 * since it fills mainModel and wires the camera.
 */
#include "player/AttackTriggerC.h"

#include <string>

#include "engine/components/Animation.h"
#include "engine/components/AudioSource.h"
#include "engine/components/Camera.h"
#include "engine/components/Physics.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/gui/Gui.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/store/Stores.h"
#include "engine/ui/UI.h"
#include "level/BulletStatusC.h"
#include "level/Keys.h"
#include "level/StatusC.h"
#include "level/gameplay.h"
#include "player/ARPGcameraC.h"
#include "player/CharacterMotorC.h"
#include "player/MinimapOnOffC.h"
#include "player/PlayerAnimationC.h"
#include "player/PlayerStateMachineAnimationC.h"
#include "survival/Enterwater.h"

namespace prowl {

using eng::Vec3;

// The variable exists only so that the enum names are registered during static initialisation.
// Their order must match the values of AimType.
static const bool kAimNames = (eng::registerEnum<AimType>({"Normal", "Raycast"}), true);

static constexpr const char* kMissingComboClip = "Please assign attack animation in Attack Combo";
static constexpr const char* kMissingSkillClip = "Please assign skill animation in Skill Animation";

PROWL_RECORD(AtkSound) {
    r.field<&AtkSound::attackComboVoice>("attackComboVoice");
    r.field<&AtkSound::magicCastVoice>("magicCastVoice");
    r.field<&AtkSound::hurtVoice>("hurtVoice");
}

PROWL_COMPONENT(AttackTriggerC) {
    r.field<&AttackTriggerC::mainModel>("mainModel");
    r.field<&AttackTriggerC::attackPoint>("attackPoint");
    r.field<&AttackTriggerC::cameraZoomPoint>("cameraZoomPoint");
    r.field<&AttackTriggerC::attackPrefab>("attackPrefab");
    r.field<&AttackTriggerC::useStateMachine>("useStateMachine");
    r.field<&AttackTriggerC::whileAttack>("whileAttack");
    r.field<&AttackTriggerC::aimingType>("aimingType");
    r.field<&AttackTriggerC::skillPrefab>("skillPrefab");
    r.field<&AttackTriggerC::atkDelay>("atkDelay");
    r.field<&AttackTriggerC::freeze>("freeze");
    r.field<&AttackTriggerC::skillIcon>("skillIcon");
    r.field<&AttackTriggerC::skillIconSize>("skillIconSize");
    r.field<&AttackTriggerC::attackSpeed>("attackSpeed");
    r.field<&AttackTriggerC::nextFire>("nextFire");
    r.field<&AttackTriggerC::atkDelay1>("atkDelay1");
    r.field<&AttackTriggerC::skillDelay>("skillDelay");
    r.field<&AttackTriggerC::attackCombo>("attackCombo");
    r.field<&AttackTriggerC::attackCombo1>("attackCombo1");
    r.field<&AttackTriggerC::attackAnimationSpeed>("attackAnimationSpeed");
    r.field<&AttackTriggerC::skillAnimation>("skillAnimation");
    r.field<&AttackTriggerC::skillAnimationSpeed>("skillAnimationSpeed");
    r.field<&AttackTriggerC::manaCost>("manaCost");
    r.field<&AttackTriggerC::hurt>("hurt");
    r.field<&AttackTriggerC::info>("info").filledByTheScene();
    r.field<&AttackTriggerC::meleefwd>("meleefwd");
    r.field<&AttackTriggerC::isCasting>("isCasting");
    r.field<&AttackTriggerC::c>("c");
    r.field<&AttackTriggerC::conCombo>("conCombo");
    r.field<&AttackTriggerC::Maincam>("Maincam").filledByTheScene();
    r.field<&AttackTriggerC::MaincamPrefab>("MaincamPrefab").filledAtRunTime("a slot no rule reads");
    r.field<&AttackTriggerC::attackPointPrefab>("attackPointPrefab");
    r.field<&AttackTriggerC::str>("str");
    r.field<&AttackTriggerC::matk>("matk");
    r.field<&AttackTriggerC::count>("count");
    r.field<&AttackTriggerC::aimIcon>("aimIcon");
    r.field<&AttackTriggerC::aimIconSize>("aimIconSize");
    r.field<&AttackTriggerC::flinch>("flinch");
    r.field<&AttackTriggerC::skillEquip>("skillEquip");
    r.field<&AttackTriggerC::knock>("knock");
    r.field<&AttackTriggerC::sound>("sound");
    r.field<&AttackTriggerC::pet>("pet").filledAtRunTime("the pet summoned by the skill");
    r.field<&AttackTriggerC::Currentlevel>("Currentlevel");
    r.field<&AttackTriggerC::i>("i");
    r.method<&AttackTriggerC::attack>("attack");
    r.method<&AttackTriggerC::attackTap>("attackTap");
    r.method<&AttackTriggerC::WhileAttackSet>("WhileAttackSet");
    r.method<&AttackTriggerC::Aiming>("Aiming");
    r.method<&AttackTriggerC::Flinch>("Flinch");
}

// Narrowed to float to match nextFire, which is set from it and compared with it.
static float now() { return static_cast<float>(eng::time().time); }

StatusC* AttackTriggerC::status() const { return getComponent<StatusC>(); }
CharacterMotorC* AttackTriggerC::motor() const { return getComponent<CharacterMotorC>(); }

// Looks on the Maincam object, not on the animal, and gives null while Maincam is unset.
ARPGcameraC* AttackTriggerC::camera() const { return Maincam ? Maincam->getComponent<ARPGcameraC>() : nullptr; }

eng::Animation* AttackTriggerC::legacyAnim() const {
    return mainModel ? mainModel->getComponent<eng::Animation>() : nullptr;
}

// Reads whatever clip layer 0 is on at the moment of the call, so callers start the attack
// animation first. Gives 0 without a state machine component or animator.
float AttackTriggerC::stateMachineClipLength() const {
    auto* sm = getComponent<PlayerStateMachineAnimationC>();
    return sm && sm->animator ? sm->animator->currentClipLength(0) : 0.f;
}

void AttackTriggerC::setControl(bool on) {
    if (CharacterMotorC* m = motor()) m->canControl = on;
}

// An unset clip returns early, so the source keeps its present clip. All voices share this one
// source, and each new one replaces the last.
void AttackTriggerC::playVoice(const eng::AudioClipRef& clip) {
    if (!clip) return;
    if (auto* audio = getComponent<eng::AudioSource>()) {
        audio->clip = clip;
        audio->play();
    }
}

// Only refreshes the label. The number that counts is the one in the preferences store.
void AttackTriggerC::showCharges() {
    if (gameplay::ins && gameplay::ins->attackCount) gameplay::ins->attackCount->text = std::to_string(count);
}

void AttackTriggerC::awake() {
    // Done first, because StatusC is given mainModel below and legacyAnim() looks for the
    // animation there.
    if (!mainModel) mainModel = &gameObject();
    StatusC* st = status();
    if (st) {
        st->mainModel = mainModel;
        st->useStateMachine = useStateMachine;
    }

    if (ARPGcameraC* cam = camera()) {
        // The zoom point is followed only in ray-aim mode and only when set; otherwise the camera
        // follows the animal. The body to turn is the animal in both cases.
        cam->target = cameraZoomPoint && aimingType == AimType::Raycast ? cameraZoomPoint.get() : &gameObject();
        cam->targetBody = &gameObject();
        if (aimingType == AimType::Raycast) cam->lockOn = true;
    } else {
        eng::Log::error("AttackTriggerC on '" + gameObject().name() +
                        "': Maincam is not set or has no ARPGcameraC; the camera is not wired");
    }

    if (st) {
        str = st->addAtk;
        matk = st->addMatk;
    }

    if (!useStateMachine) {
        if (eng::Animation* anim = legacyAnim()) {
            // Attack clips play over the movement clips, which cross-fade every frame on layer 0.
            auto raise = [&](const std::vector<eng::ClipRef>& clips) {
                for (const eng::ClipRef& clip : clips) {
                    // Stops at the first unset slot, so with clips in slots 0 and 2 only the one
                    // in slot 0 is raised.
                    if (!clip) break;
                    if (eng::ClipState* s = anim->state(clip->name)) s->layer = kComboLayer;
                }
            };
            raise(attackCombo);
            raise(attackCombo1);
        }
        // Replaces whatever hurt clip this component had with the one from PlayerAnimationC.
        if (auto* pa = getComponent<PlayerAnimationC>()) hurt = pa->hurt;
    }

    if (eng::GameObject* mm = eng::findWithTag("Minimap"))
        if (auto* onOff = mm->getComponent<MinimapOnOffC>()) onOff->setFollowTarget(&gameObject());
}

void AttackTriggerC::update() {
    eng::PrefsStore& prefs = eng::prefs();
    // Level and charges are read again each frame, so changes made elsewhere in the store take
    // effect without a message.
    Currentlevel = prefs.getInt(keys::Level, 0);
    count = prefs.getInt(keys::AttackCount, 0);
    // i marks the refill as done, so it happens once per component, on its first update.
    if (i == 0) {
        // Every level starts with its skill charges, whatever an earlier level left.
        prefs.setInt(keys::AttackCount, kChargesPerLevel);
        count = prefs.getInt(keys::AttackCount, 0);
        showCharges();
        i = 1;
    }

    StatusC* st = status();
    const eng::Time& clock = eng::time();
    // Everything below waits while one of these holds, including the lunge and knock-back
    // movement, not just the buttons.
    if (freeze || atkDelay || clock.timeScale == 0 || (st && st->freeze)) return;

    auto* cc = getComponent<eng::CharacterController>();
    if (flinch) {
        // At 6 m/s for 0.2 seconds a hit pushes the animal about 1.2 m. The return keeps lunge,
        // aiming and buttons out of that window.
        if (cc) cc->move(knock * kKnockSpeed * clock.deltaTime);
        return;
    }
    if (meleefwd && cc) cc->move(transform().forward() * kLungeSpeed * clock.deltaTime);
    // Aims before the buttons are read, because a payload copies its rotation from the attack
    // point.
    if (aimingType == AimType::Raycast) Aiming();

    eng::InputSource& in = eng::touch();
    float t = now();
    // Reads the held state rather than the press, so keeping the button down starts a new combo
    // once the last has ended and nextFire has passed.
    if (in.button("Fire3") && t > nextFire && !isCasting) {
        if (restartDue(t)) c = 0;
        if (!attackCombo1.empty()) {
            conCombo += 1;
            startRoutine(AttackCombo1());
        }
    }
    if (in.buttonDown("Fire2") && t > nextFire && !isCasting) {
        if (restartDue(t)) c = 0;
        if (!skillAnimation.empty()) {
            conCombo += 1;
            skillButton();
        }
    }
}

void AttackTriggerC::attack() { startRoutine(AttackCombo()); }

// Unlike the buttons in update, a tap checks neither atkDelay nor nextFire, so it can still queue
// a hit during the pause that closes a combo.
void AttackTriggerC::attackTap() {
    StatusC* st = status();
    if (freeze || eng::time().timeScale == 0 || (st && st->freeze)) return;
    // Counted before the isCasting test, since the running loop checks conCombo before each hit.
    // Two taps during a hit add two more.
    conCombo += 1;
    if (isCasting) return;  // the running combo plays the queued hit
    // With nextFire at 10.0, a tap at 10.4 goes on from the current slot, while one at 10.6 begins
    // again at slot 0.
    if (restartDue(now())) c = 0;
    attack();
}

void AttackTriggerC::WhileAttackSet(int watk) {
    // 2 and 1 pick their own modes; other numbers fall back to the forward lunge.
    whileAttack = watk == 2 ? whileAtk::WalkFree : watk == 1 ? whileAtk::Immobile : whileAtk::MeleeFwd;
}

eng::Routine AttackTriggerC::AttackCombo() { return combo(ComboKind::Tapped); }
eng::Routine AttackTriggerC::AttackCombo1() { return combo(ComboKind::Held); }

eng::Routine AttackTriggerC::combo(ComboKind kind) {
    const std::vector<eng::ClipRef>& clips = kind == ComboKind::Tapped ? attackCombo : attackCombo1;
    // Checks the range before the slot itself, because c can lie outside a list of another length.
    auto slotSet = [&](int k) { return k >= 0 && k < static_cast<int>(clips.size()) && clips[size_t(k)]; };
    float w = 0;
    // Leaves before isCasting or control is touched, so there is nothing to undo here.
    if (!slotSet(c)) {
        eng::Log::info(kMissingComboClip);
        co_return;
    }
    // Copied at the start of each combo so that attack changes since awake count. Later hits of
    // the same combo keep these values.
    if (StatusC* st = status()) {
        str = st->addAtk;
        matk = st->addMatk;
    }
    isCasting = true;
    // The lunge and immobile modes take control away; WalkFree leaves it alone.
    if (whileAttack == whileAtk::MeleeFwd) {
        setControl(false);
        startRoutine(MeleeDash());
    } else if (whileAttack == whileAtk::Immobile) {
        setControl(false);
    }
    // Sits outside the loop, so one voice plays per combo, chosen by its starting slot. The voice
    // list may be shorter than the clip list.
    if (c < static_cast<int>(sound.attackComboVoice.size())) playVoice(sound.attackComboVoice[size_t(c)]);

    while (true) {
        // The queue is used up. isCasting clears before the tapped combo's recovery wait, so a new
        // attack need not wait for control to return.
        if (conCombo <= 0) {
            isCasting = false;
            if (kind == ComboKind::Tapped) co_await eng::Seconds(kComboRecover);
            setControl(true);
            co_return;
        }

        if (useStateMachine) {
            if (!slotSet(c)) break;
            if (auto* sm = getComponent<PlayerStateMachineAnimationC>()) sm->AttackAnimation(clips[size_t(c)]->name);
            // Measured after the animation call, and shortened by 0.3 seconds so that the tail can
            // be cut.
            w = stateMachineClipLength() - kClipTail;
        } else {
            // On land the tapped combo always plays its last hit; in water it runs 0, 1, 2.
            if (kind == ComboKind::Tapped) c = Enterwater::swim ? 0 : kLegacyDryComboSlot;
            if (!slotSet(c)) break;
            const eng::ClipRef& clip = clips[size_t(c)];
            if (eng::Animation* anim = legacyAnim()) {
                if (eng::ClipState* s = anim->state(clip->name)) s->speed = attackAnimationSpeed;
                anim->playQueuedNow(clip->name);
            }
            w = clip->length;
        }

        // Leaves a moment between the start of the clip and the payload, so the hit appears during
        // the swing.
        co_await eng::Seconds(atkDelay1);

        c += 1;
        // Counted from the moment of the hit: with attackSpeed 0.15, a hit at 5.0 blocks the
        // buttons until 5.15.
        nextFire = now() + attackSpeed;
        spawnPayload(attackPrefab);
        conCombo -= 1;

        // After a middle slot only the short gap follows. With three slots, a tapped hit on land
        // uses slot 2, c becomes 3 and the closing branch runs.
        if (c < static_cast<int>(clips.size())) {
            co_await eng::Seconds(attackSpeed);
        } else {
            c = 0;
            // Holds update back until the closing clip has had its time, so buttons, aiming and
            // lunges pause as well.
            atkDelay = true;
            co_await eng::Seconds(w);
            atkDelay = false;
        }
    }

    // A hit slot without a clip: stop the combo cleanly instead of playing nothing forever.
    eng::Log::error(std::string(kMissingComboClip) + " (slot " + std::to_string(c) + " of " +
                    (kind == ComboKind::Tapped ? "attackCombo" : "attackCombo1") + " is empty)");
    // Resets the slot and gives back what the start took; with isCasting left on, neither buttons
    // nor taps could start another attack.
    c = 0;
    isCasting = false;
    setControl(true);
}

// Only opens and closes the window. update does the moving, about 1 m at 5 m/s over 0.2 seconds.
eng::Routine AttackTriggerC::MeleeDash() {
    meleefwd = true;
    co_await eng::Seconds(kLungeSeconds);
    meleefwd = false;
}

void AttackTriggerC::spawnPayload(eng::GameObject* templ) {
    if (!templ) {
        eng::Log::error("AttackTriggerC on '" + gameObject().name() + "': no payload template to spawn");
        return;
    }
    // Without an attack point, the payload starts at the animal's own position and rotation.
    const eng::Transform& at = attackPoint ? attackPoint->transform() : transform();
    eng::GameObject* hit = eng::instantiate(templ, at.position(), at.rotation());
    if (!hit) return;
    // Passes the strength values, the "Player" tag and the animal as the source. An object without
    // BulletStatusC stays as it was instantiated.
    if (auto* bullet = hit->getComponent<BulletStatusC>()) bullet->Setting(str, matk, "Player", &gameObject());
}

void AttackTriggerC::skillButton() {
    // Level 3 still shows the panel; level 4 is the first that spends a charge and casts.
    if (Currentlevel > kInfoMaxLevel) {
        count = eng::prefs().getInt(keys::AttackCount, 0);
        if (count <= 0) return;
        // Stored first and then read back, so the label shows what the store holds.
        eng::prefs().setInt(keys::AttackCount, count - 1);
        count = eng::prefs().getInt(keys::AttackCount, 0);
        showCharges();
        startRoutine(MagicSkill(skillEquip));
    } else {
        if (info) info->setActive(true);
        startRoutine(infoPanel());
    }
}

eng::Routine AttackTriggerC::infoPanel() {
    co_await eng::Seconds(kInfoSeconds);
    // Tested again, because the reference may have changed during the wait.
    if (info) info->setActive(false);
}

eng::Routine AttackTriggerC::MagicSkill(int k) {
    float w = 0;
    // The three lists can differ in length, so k has to fit each of them before it is used as an
    // index.
    if (k < 0 || k >= static_cast<int>(skillAnimation.size()) || k >= static_cast<int>(manaCost.size()) ||
        k >= static_cast<int>(skillPrefab.size())) {
        eng::Log::error("AttackTriggerC on '" + gameObject().name() + "': skillEquip " + std::to_string(k) +
                        " is not a skill slot; no skill cast");
        co_return;
    }
    const eng::ClipRef clip = skillAnimation[size_t(k)];
    if (!clip) {
        eng::Log::info(kMissingSkillClip);
        co_return;
    }
    StatusC* st = status();
    if (st) {
        str = st->addAtk;
        matk = st->addMatk;
    }
    const int cost = manaCost[size_t(k)];
    // Mana must exceed the cost: at cost 10, exactly 10 is refused and 10.5 is enough. A silenced
    // animal, or one without StatusC, casts nothing.
    if (!st || !(st->mana > static_cast<float>(cost)) || st->silence) co_return;

    playVoice(sound.magicCastVoice);
    isCasting = true;
    setControl(false);

    if (useStateMachine) {
        if (auto* sm = getComponent<PlayerStateMachineAnimationC>()) sm->AttackAnimation(clip->name);
        w = stateMachineClipLength() - kClipTail;
    } else {
        if (eng::Animation* anim = legacyAnim()) {
            if (eng::ClipState* s = anim->state(clip->name)) {
                // One layer above the combo clips, so the cast shows over a swing that is still
                // playing.
                s->layer = kSkillLayer;
                s->speed = skillAnimationSpeed;
            }
            anim->play(clip->name);
        }
        // Sets when the payload appears: a 1.2 second clip releases it after 0.9 seconds.
        w = clip->length - kClipTail;
    }
    nextFire = now() + skillDelay;
    // Locked for the cast, so the body turn in the camera step is told of it through lockOn.
    if (ARPGcameraC* cam = camera()) cam->lockOn = true;

    co_await eng::Seconds(w);

    // In ray-aim mode the lock set by awake must stay on, so it is released only in normal mode.
    if (aimingType == AimType::Normal)
        if (ARPGcameraC* cam = camera()) cam->lockOn = false;
    spawnPayload(skillPrefab[size_t(k)]);

    co_await eng::Seconds(skillDelay);

    // Cleared only after the second wait, so the buttons stay blocked from the start of the clip
    // until skillDelay after the payload.
    isCasting = false;
    setControl(true);
    // Mana is taken at the very end, and StatusC is looked up again because two waits have passed
    // since the first lookup.
    if (StatusC* s = status()) s->mana -= static_cast<float>(cost);
}

void AttackTriggerC::Aiming() {
    if (!Maincam || !attackPoint) return;
    auto* cam = Maincam->getComponent<eng::Camera>();
    if (!cam) return;
    // Viewport coordinates run from 0 to 1, so this is the screen centre at any resolution. When
    // the ray meets nothing, the attack point takes the camera's rotation instead.
    eng::Ray ray = cam->viewportPointToRay({0.5f, 0.5f});
    // The ray passes through the animal itself: from behind it, its own body is under the
    // screen centre, and aiming at that would turn the attack point around.
    if (auto hit = eng::physics::raycast(ray.origin, ray.direction, gameObject()))
        attackPoint->transform().lookAt(hit->point);
    else attackPoint->transform().setRotation(Maincam->transform().rotation());
}

// Drops the vertical part of the direction and scales the rest to length 1: (3, 5, 4) becomes
// (0.6, 0, 0.8). Push strength therefore does not depend on the length passed in. The hurt voice
// is skipped once health is below 1.
void AttackTriggerC::Flinch(Vec3 dir) {
    StatusC* st = status();
    if (sound.hurtVoice && st && st->health >= 1) playVoice(sound.hurtVoice);
    // The hit pushes the animal away along the ground for the knock-back window.
    knock = Vec3(dir.x, 0, dir.z).normalized();
    setControl(false);
    startRoutine(KnockBack());
    // The clip is queued here only for the legacy animation; awake took it from PlayerAnimationC
    // where there was one.
    if (!useStateMachine && hurt)
        if (eng::Animation* anim = legacyAnim()) anim->playQueuedNow(hurt->name);
    setControl(true);
}

// Opens the window in which update moves the animal along knock and ignores the buttons.
eng::Routine AttackTriggerC::KnockBack() {
    flinch = true;
    co_await eng::Seconds(kKnockSeconds);
    flinch = false;
}

void AttackTriggerC::onGUI() {
    const int w = eng::screen::width();
    const int h = eng::screen::height();
    const int s = skillIconSize;
    // An icon is drawn only when its slot also has a prefab, so a skill that could spawn nothing
    // shows no icon.
    auto bothSet = [&](int k) {
        return k >= 0 && k < static_cast<int>(skillPrefab.size()) && k < static_cast<int>(skillIcon.size()) &&
               skillPrefab[size_t(k)] && skillIcon[size_t(k)];
    };
    if (skillEquip < 0 || skillEquip >= static_cast<int>(skillIcon.size()) ||
        skillEquip >= static_cast<int>(skillPrefab.size())) {
        // GUI code runs again and again, so the flag limits the message to once per component.
        if (!warnedSkillEquip_)
            eng::Log::error("AttackTriggerC on '" + gameObject().name() + "': skillEquip " +
                            std::to_string(skillEquip) + " is not a skill slot; its icon is not drawn");
        warnedSkillEquip_ = true;
    } else if (bothSet(skillEquip)) {
        // On a 1280 by 720 screen with size 80, the equipped icon has its corner at (1172, 620).
        eng::gui::drawTexture({float(w - s - 28), float(h - s - 20), float(s), float(s)},
                              skillIcon[size_t(skillEquip)]);
    }
    // Slot 0 is also drawn at half size, further up and to the left: at (1150, 590), 40 wide, on
    // that same screen. The halving is in whole numbers, so size 81 also gives 40.
    if (bothSet(0))
        eng::gui::drawTexture({float(w - s - 50), float(h - s - 50), float(s / 2), float(s / 2)}, skillIcon[0]);
}

}  // namespace prowl
