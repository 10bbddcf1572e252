#pragma once
// AttackTriggerC: the attack component of the player's animal. Its per-frame step reads
// "Fire3" (held combo, AttackCombo1) and "Fire2" (skill: MagicSkill above level 3, the info
// panel up to level 3), moves the animal during lunges (MeleeDash) and knock-back windows
// (KnockBack, started by the "Flinch" message a hit payload sends), and aims the attack
// point at the screen centre in ray-aim mode. Each hit spawns a copy of attackPrefab at
// attackPoint configured through BulletStatusC::Setting. When created it wires the orbit
// camera (ARPGcameraC on Maincam) and the minimap camera to the animal. It spends the
// "AttackCount" charges shown by gameplay::ins->attackCount, reads Enterwater::swim, and
// switches CharacterMotorC::canControl while it attacks.
//
// attackTap() is what the on-screen attack control binds: one tap queues one hit and starts
// AttackCombo when no combo runs (attack() itself plays only hits already queued).

#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Resources.h"
#include "level/DataRecords.h"

namespace eng {
class Animation;
}

namespace prowl {

class StatusC;
class CharacterMotorC;
class ARPGcameraC;

enum class AimType { Normal = 0, Raycast = 1 };

struct AtkSound {
    std::vector<eng::AudioClipRef> attackComboVoice = std::vector<eng::AudioClipRef>(3);
    eng::AudioClipRef magicCastVoice;
    eng::AudioClipRef hurtVoice;
};

class AttackTriggerC : public eng::Component {
public:
    static constexpr int kSlots = 3;
    static constexpr float kComboRestart = 0.5f;  // a trigger later than this after nextFire starts over
    static constexpr float kComboRecover = 0.8f;  // AttackCombo gives control back after this
    static constexpr float kClipTail = 0.3f;      // the end of a clip that later actions may cut
    static constexpr float kLungeSpeed = 5;       // m/s
    static constexpr float kLungeSeconds = 0.2f;
    static constexpr float kKnockSpeed = 6;  // m/s
    static constexpr float kKnockSeconds = 0.2f;
    static constexpr float kInfoSeconds = 2;
    static constexpr int kInfoMaxLevel = 3;  // up to this level the skill button only explains
    static constexpr int kChargesPerLevel = 2;
    static constexpr int kComboLayer = 15;
    static constexpr int kSkillLayer = 16;
    static constexpr int kLegacyDryComboSlot = 2;  // legacy combos on land always play their last hit

    eng::Ref<eng::GameObject> mainModel;
    eng::Ref<eng::GameObject> attackPoint;
    eng::Ref<eng::GameObject> cameraZoomPoint;
    eng::Ref<eng::GameObject> attackPrefab;
    bool useStateMachine = false;
    whileAtk whileAttack = whileAtk::MeleeFwd;
    AimType aimingType = AimType::Normal;
    std::vector<eng::Ref<eng::GameObject>> skillPrefab = std::vector<eng::Ref<eng::GameObject>>(kSlots);
    bool atkDelay = false;
    bool freeze = false;
    std::vector<eng::TextureRef> skillIcon = std::vector<eng::TextureRef>(kSlots);
    int skillIconSize = 80;
    float attackSpeed = 0.15f;
    float nextFire = 0;
    float atkDelay1 = 0.1f;
    float skillDelay = 0.3f;
    std::vector<eng::ClipRef> attackCombo = std::vector<eng::ClipRef>(kSlots);
    std::vector<eng::ClipRef> attackCombo1 = std::vector<eng::ClipRef>(kSlots);
    float attackAnimationSpeed = 1;
    std::vector<eng::ClipRef> skillAnimation = std::vector<eng::ClipRef>(kSlots);
    float skillAnimationSpeed = 1;
    std::vector<int> manaCost = std::vector<int>(kSlots);
    eng::ClipRef hurt;
    eng::Ref<eng::GameObject> info;
    bool meleefwd = false;
    bool isCasting = false;
    int c = 0;
    int conCombo = 0;
    eng::Ref<eng::GameObject> Maincam;
    eng::Ref<eng::GameObject> MaincamPrefab;
    eng::Ref<eng::GameObject> attackPointPrefab;
    int str = 0;
    int matk = 0;
    int count = 0;
    eng::TextureRef aimIcon;
    int aimIconSize = 40;
    bool flinch = false;
    int skillEquip = 0;
    eng::Vec3 knock{};
    AtkSound sound;
    eng::Ref<eng::GameObject> pet;
    int Currentlevel = 0;
    int i = 0;

    void awake() override;
    void update() override;
    void onGUI() override;

    void attack();
    void attackTap();
    void WhileAttackSet(int watk);
    void Aiming();
    void Flinch(eng::Vec3 dir);

    eng::Routine AttackCombo();
    eng::Routine AttackCombo1();
    eng::Routine MeleeDash();
    eng::Routine MagicSkill(int k);
    eng::Routine infoPanel();
    eng::Routine KnockBack();

private:
    // The two combos share every step but the ones named here.
    enum class ComboKind { Tapped, Held };
    eng::Routine combo(ComboKind kind);
    void skillButton();
    void spawnPayload(eng::GameObject* templ);
    void playVoice(const eng::AudioClipRef& clip);
    void setControl(bool on);
    void showCharges();
    bool restartDue(float now) const { return now > nextFire + kComboRestart; }
    StatusC* status() const;
    CharacterMotorC* motor() const;
    ARPGcameraC* camera() const;
    eng::Animation* legacyAnim() const;
    float stateMachineClipLength() const;

    bool warnedSkillEquip_ = false;
};

}  // namespace prowl
