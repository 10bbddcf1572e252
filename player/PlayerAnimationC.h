#pragma once
// PlayerAnimationC: the legacy clip driver of the player's animal. Every frame it
// cross-fades the movement clips on the model's Animation from the touch stick, the ground
// contact and the level's water flag (Enterwater::swim), and runs the run mode toggled by
// "Run", which spends the status's mana as running energy while walking and standing
// refill it. At start it clears AttackTriggerC::useStateMachine, choosing legacy clips for
// every other player component.

#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace eng {
class Animation;
}

namespace prowl {

class PlayerAnimationC : public eng::Component {
public:
    static constexpr float kStickDeadZone = 0.1f;  // strict: exactly 0.1 is no input
    static constexpr float kRunMinEnergy = 5;
    static constexpr float kEnergyCeiling = 100;
    static constexpr float kRunCost = 0.04f;   // per frame
    static constexpr float kRestGain = 0.06f;  // per frame
    static constexpr int kHurtLayer = 5;

    float runMaxAnimationSpeed = 1;
    float walkMaxAnimationSpeed = 0.5f;
    float backMaxAnimationSpeed = 1;
    float sprintAnimationSpeed = 1.5f;
    eng::Ref<eng::GameObject> player;
    eng::Ref<eng::GameObject> mainModel;
    eng::ClipRef idle;
    eng::ClipRef run;
    eng::ClipRef walk;
    eng::ClipRef swimming;
    eng::ClipRef right;
    eng::ClipRef left;
    eng::ClipRef back;
    eng::ClipRef hurt;
    bool change = false;

    void start() override;
    void update() override;

    void AnimationSpeedSet();

private:
    eng::Animation* anim() const;
    void fade(const eng::ClipRef& clip);
    void setSpeed(const eng::ClipRef& clip, float speed);
    void runStep(float& mana);
};

}  // namespace prowl
