/*
 * Builds a small playable level in one constructor call and keeps raw pointers to its parts, so a
 * test can read and drive them directly. The animal is assembled while inert, given one of two
 * animation back ends or none, adjusted by the caller's callback, then committed and stepped until
 * it stands on the ground. The test world is held by reference and must outlive the scene. A small
 * helper taps a touch axis for tests that steer the animal.
 */
#pragma once
// A small level for the player's components: a flat ground box, a main camera with the
// orbit camera, and the animal (controller, status, animation, motor, input, attack).

#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/components/Animation.h"
#include "engine/components/Animator.h"
#include "engine/components/AudioSource.h"
#include "engine/components/Camera.h"
#include "engine/components/Physics.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "level/StatusC.h"
#include "player/ARPGcameraC.h"
#include "player/AttackTriggerC.h"
#include "player/CharacterMotorC.h"
#include "player/PlayerAnimationC.h"
#include "player/PlayerInputControllerC.h"
#include "player/PlayerStateMachineAnimationC.h"
#include "survival/Enterwater.h"
#include "tests/support/TestWorld.h"
#include <nlohmann/json.hpp>

namespace prowl::test {

// Selects the animation back end the animal gets. None adds neither, so the four back-end pointers
// of the scene stay null.
enum class Anim { Legacy, StateMachine, None };

struct PlayerScene {
    eng::test::TestWorld& tw;
    eng::GameObject* ground = nullptr;
    eng::GameObject* cam = nullptr;
    eng::GameObject* animal = nullptr;
    eng::CharacterController* cc = nullptr;
    StatusC* status = nullptr;
    CharacterMotorC* motor = nullptr;
    PlayerInputControllerC* input = nullptr;
    AttackTriggerC* atk = nullptr;
    // anim and legacy are set only for Anim::Legacy, animator and sm only for Anim::StateMachine;
    // check the mode before using them.
    eng::Animation* anim = nullptr;
    eng::Animator* animator = nullptr;
    PlayerAnimationC* legacy = nullptr;
    PlayerStateMachineAnimationC* sm = nullptr;
    ARPGcameraC* orbit = nullptr;

    // `configure` runs on the inert animal before it becomes live (fields the creation reads).
    template <class F>
    PlayerScene(eng::test::TestWorld& w, Anim mode, F configure) : tw(w) {
        // The box is 1 unit thick and centred at y = -0.5, which puts its top face at -0.5 + 0.5 =
        // 0, the height the animal stands on.
        ground = &tw.object("Ground", {0, -0.5f, 0});
        ground->addComponent<eng::BoxCollider>().size = {200, 1, 200};

        cam = &tw.object("Cam", {0, 2, -4});
        cam->setTag("MainCamera");
        cam->addComponent<eng::Camera>();
        orbit = &cam->addComponent<ARPGcameraC>();

        // Created inert so that all components can be added and their fields filled before the
        // commit below makes any of them live.
        animal = &tw.world().createInert("Animal");
        animal->setTag("Player");
        cc = &animal->addComponent<eng::CharacterController>();
        status = &animal->addComponent<StatusC>();
        if (mode == Anim::Legacy) {
            anim = &animal->addComponent<eng::Animation>();
            anim->playAutomatically = false;
            // The names must match the lookups below, because clip() returns null for a name that
            // is not in the list. The four roll clips are only registered here; no field below is
            // pointed at them.
            for (const char* n :
                 {"idle", "walk", "run", "swim", "right", "left", "back", "hurt", "rollF", "rollB", "rollL", "rollR"})
                anim->clips.push_back(eng::makeClip(n, 1.f));
            legacy = &animal->addComponent<PlayerAnimationC>();
            legacy->idle = clip("idle");
            legacy->walk = clip("walk");
            legacy->run = clip("run");
            legacy->swimming = clip("swim");
            legacy->right = clip("right");
            legacy->left = clip("left");
            legacy->back = clip("back");
            legacy->hurt = clip("hurt");
        } else if (mode == Anim::StateMachine) {
            animator = &animal->addComponent<eng::Animator>();
            std::string err;
            // One layer that starts in Idle and lists no transitions, so a change of state has to
            // be asked for by code, using these state names.
            animator->controller = eng::StateMachineDef::fromJson(nlohmann::json::parse(R"({
                "params": [{"name": "Forward", "type": "float"}, {"name": "Turn", "type": "float"},
                           {"name": "jump", "type": "bool"}, {"name": "hurt", "type": "bool"}],
                "layers": [{"name": "Base", "default": "Idle", "states": [
                    {"name": "Idle", "length": 1}, {"name": "Landing", "length": 0.5},
                    {"name": "atk0", "length": 0.6}, {"name": "atk1", "length": 0.6},
                    {"name": "atk2", "length": 0.6}, {"name": "skill0", "length": 1.0}]}]})"),
                                                                  err);
            sm = &animal->addComponent<PlayerStateMachineAnimationC>();
        }
        motor = &animal->addComponent<CharacterMotorC>();
        input = &animal->addComponent<PlayerInputControllerC>();
        atk = &animal->addComponent<AttackTriggerC>();
        atk->Maincam = cam;
        // Must agree with the back end added above; with Anim::None it is false, the same as for
        // Legacy.
        atk->useStateMachine = mode == Anim::StateMachine;
        animal->addComponent<eng::AudioSource>();
        // Runs after every component exists, so the callback can reach each of them through the
        // scene's pointers and override the values set above.
        configure(*this);
        tw.world().commit(*animal);
        tw.step(3);  // settle on the ground
    }
    PlayerScene(eng::test::TestWorld& w, Anim mode) : PlayerScene(w, mode, [](PlayerScene&) {}) {}

    // Linear search in which the first match wins. It reads anim, so it may be called only in a
    // scene built with Anim::Legacy.
    eng::ClipRef clip(const std::string& name) const {
        for (const eng::ClipRef& c : anim->clips)
            if (c->name == name) return c;
        return nullptr;
    }
    // The world's `time` clock, not the unscaled clock that stepSeconds counts by.
    double now() const { return tw.world().time().time; }
};

// Taps an axis of the touch layer: off centre for one frame, then back to 0.
inline void tapAxis(eng::test::TestWorld& tw, const char* axis, float value) {
    // The reset to 0 is not followed by a step, so the released axis is first seen in the next
    // frame the caller runs.
    eng::touch().setAxis(axis, value);
    tw.step();
    eng::touch().setAxis(axis, 0);
}

}  // namespace prowl::test
