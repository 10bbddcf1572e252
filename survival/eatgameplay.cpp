/*
 * Carries a meal from finding a body to removing it. Each update looks up body and player by tag,
 * shows or hides the button by distance, and then passes two gates: eat::press for the turn and
 * the clip, end for the reward. Both flags are static and shared with the eat button; removeBody
 * lowers them a step later and rearms the popup latch j.
 */
#include "survival/eatgameplay.h"

#include "engine/components/Physics.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Statics.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/gui/Gui.h"
#include "level/StatusC.h"

namespace prowl {

// Registration reaches the private runtime fields so traces can read them.
struct eatgameplayFields {
    static void add(eng::TypeBuilder<eatgameplay>& r) {
        r.field<&eatgameplay::ragdol>("ragdol").filledAtRunTime("the first body found each frame");
        r.field<&eatgameplay::player>("player").filledAtRunTime("the player found each frame");
        r.field<&eatgameplay::anim>("anim");
        r.field<&eatgameplay::dist>("dist");
        r.field<&eatgameplay::eatbtn>("eatbtn").filledByTheScene();
        r.field<&eatgameplay::eatscript>("eatscript").filledAtRunTime("the scene's eat button, found at start");
        r.field<&eatgameplay::j>("j");
        r.field<&eatgameplay::item>("item").filledAtRunTime("a slot no rule reads");
        r.field<&eatgameplay::level>("level");
        r.field<&eatgameplay::i>("i");
    }
};

PROWL_COMPONENT(eatgameplay) { eatgameplayFields::add(r); }

PROWL_STATIC(eatgameplay, end);
PROWL_STATIC(eatgameplay, popshow);
PROWL_STATIC(eatgameplay, eatenemy);
PROWL_STATIC(eatgameplay, brokeEnemy);
PROWL_STATIC(eatgameplay, deadEnemy);
PROWL_STATIC(eatgameplay, Claws);
PROWL_STATICS_RESET(eatgameplay, {
    eatgameplay::end = false;
    eatgameplay::popshow = false;
    eatgameplay::eatenemy = false;
    eatgameplay::brokeEnemy = false;
    eatgameplay::deadEnemy = false;
    eatgameplay::Claws = 0;
});

void eatgameplay::start() {
    // Sets normal speed, so the level does not depend on a time scale left behind earlier.
    eng::time().timeScale = 1;
    deadEnemy = false;
    anim = getComponent<eng::Animator>();
    eatscript = eng::findObjectOfType<eat>();
}

void eatgameplay::update() {
    ragdol = eng::findWithTag("ragdol");
    player = eng::findWithTag("Player");
    // Stays false when body or player is missing, which hides the button. At exactly 5 units the
    // button still shows.
    bool inReach = false;
    if (ragdol && player) {
        dist = eng::Vec3::distance(player->transform().position(), ragdol->transform().position());
        inReach = dist <= kReach;
    }
    if (eatbtn) eatbtn->setActive(inReach);
    eng::cursor::setLockState(eng::CursorLock::None);

    // Without a hold the animal returns to its unrotated local pose, which undoes the lookAt
    // below.
    if (!eat::press) {
        transform().setLocalRotation(eng::Quat::identity());
        return;
    }
    if (ragdol && !end) transform().lookAt(ragdol->transform().position());
    if (anim) anim->play("Eat");

    if (!end) return;
    if (ragdol) {
        // Latches the popup, so further frames with end still set do not raise it again. The bonus
        // below has no latch, only the health limit: from 100, one frame gives 120, a second 140,
        // and a third adds nothing.
        if (j == 0) {
            popshow = true;
            j = 1;
        }
        if (auto* body = ragdol->getComponent<eng::Rigidbody>()) body->useGravity = true;
        if (player)
            if (auto* st = player->getComponent<StatusC>(); st && st->health < kBonusBelowHealth) {
                st->health += kHealthBonus;
                st->mana += kManaBonus;
            }
    }
    // Also without a body, so a completed hold never leaves the flags stuck.
    startRoutine(removeBody(ragdol));
}

eng::Routine eatgameplay::removeBody(eng::Ref<eng::GameObject> body) {
    // Gives way once before cleaning up, so code that reads end later in this frame still finds it
    // set.
    co_await eng::Seconds(0);
    // The reference can be empty, since update also starts this routine when no body was found.
    if (body) eng::destroy(body.get());
    end = false;
    // Lowered outright, because the button only flips the flag and the next press has to raise it.
    eat::press = false;
    j = 0;
}

}  // namespace prowl
