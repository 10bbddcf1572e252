#pragma once
// AIfriendC: the player's mate, child and pets. It follows its `master`, hunts the
// nearest "Enemy" and fights it in combos (one payload per clip of attackAnimation, as
// the player's own "Player" hits), flinches on "Flinch", and is put back at its master
// when left more than 100 behind. The den disables it while
// the family rests; the pet spawner sets `master`. Reads Enterwater::swim for its clips.
//
// A companion whose health reaches 0 is down: it stops where it is, drops out of the fight
// (tag "Untagged", so enemies leave it and its hits stop) and stays down until a heal clears
// its status's `dead`; then it is an "Ally" again and makes for its master. Without this a
// companion at 0 health would fight on for ever and could carry a mission alone.

#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/audio/AudioClip.h"
#include "engine/components/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vec.h"

namespace eng {
class Animation;
class CharacterController;
class Collider;
}  // namespace eng

namespace prowl {

class StatusC;

enum class AIStatef { Moving = 0, Pausing = 1, Escape = 2, Idle = 3, FollowMaster = 4 };
enum class AIatkType { Immobile = 0, MeleeDash = 1 };

class AIfriendC : public eng::Component {
public:
    static constexpr float kDashSpeed = 5;       // forward dash of a MeleeDash hit, units/s
    static constexpr float kKnockBackSpeed = 5;  // backwards while flinching, units/s
    static constexpr float kFlinchTime = 0.2f;
    static constexpr float kDashTime = 0.2f;
    static constexpr float kTeleportDistance = 100;  // farther behind than this: placed at the master
    static constexpr float kNearMaster = 3;          // close enough to stand by the master
    static constexpr float kMaxNoticeHeight = 4;
    static constexpr float kChaseLeash = 5;  // Moving gives up beyond detectRange + this from the master
    static constexpr float kComboLeash = 8;  // after a combo, beyond detectRange + this
    static constexpr float kPausingLeash = 12;
    static constexpr float kFade = 0.2f;
    static constexpr int kHurtLayer = 10;
    static constexpr const char* kRunClip = "Run";
    static constexpr const char* kShooterTag = "Player";
    static constexpr const char* kOwnTag = "Ally";
    static constexpr const char* kDownTag = "Untagged";
    static constexpr const char* kNoMaster = "Please Assign It's Master first";

    eng::Ref<eng::GameObject> master;
    eng::Ref<eng::GameObject> mainModel;
    bool useStateMachine = false;
    eng::Ref<eng::Animator> animator;
    eng::Ref<eng::GameObject> followTarget;
    float approachDistance = 3;
    float detectRange = 15;
    float lostSight = 100;
    float speed = 4;
    eng::ClipRef movingAnimation;
    eng::ClipRef idleAnimation;
    std::vector<eng::ClipRef> attackAnimation = std::vector<eng::ClipRef>(1);
    eng::ClipRef hurtAnimation;
    bool flinch = false;
    bool stability = false;
    bool freeze = false;
    eng::Ref<eng::GameObject> attackPrefab;
    eng::Ref<eng::GameObject> attackPoint;
    eng::Ref<eng::GameObject> dummyTarget;
    float attackCast = 0.5f;
    float attackDelay = 1.0f;
    // Runtime state below is kept public so traces and tests can read it.
    int continueAttack = 1;
    float continueAttackDelay = 0.8f;
    AIStatef followState = AIStatef::FollowMaster;
    float distance = 0;
    float masterDistance = 0;
    int atk = 0;
    int mag = 0;
    bool cancelAttack = false;
    bool meleefwd = false;
    AIatkType attackType = AIatkType::Immobile;
    std::vector<eng::AudioClipRef> attackVoice = std::vector<eng::AudioClipRef>(3);
    eng::AudioClipRef hurtVoice;

    void start() override;
    void update() override;

    eng::Vec3 GetDestination() const;
    eng::Vec3 GetMasterPosition() const;
    void Flinch(eng::Vec3 dir);
    void CheckDistance();
    void FindClosest();
    eng::Routine Attack();
    eng::Routine MeleeDash();
    eng::Routine KnockBack();

private:
    enum class RunChoice { Plain, LandRun, LandMove };  // "choice A", "choice B" and plain run on
    StatusC* status() const { return status_.get(); }
    eng::Animation* legacy() const;
    void runOn(RunChoice choice);
    void runOff();
    void faceTarget();
    void playVoice(const eng::AudioClipRef& clip);
    // The last enemy the sphere of detectRange around `from` touches becomes the target;
    // without one the target stays, and an empty target falls back to dummyTarget.
    void searchNearby(eng::Vec3 from);
    // The nearest live enemy, or null.
    eng::GameObject* closestEnemy() const;
    // True while the companion is down; falls and gets up as its status says.
    bool down(StatusC* st);

    eng::Ref<StatusC> status_;
    eng::Ref<eng::CharacterController> controller_;
    bool down_ = false;
};

}  // namespace prowl
