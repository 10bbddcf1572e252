/*
 * Plays a short celebration when a shared flag asks for one. Update takes the request and switches
 * the effects and sound on; loveEnd switches them off after a delay.
 */
#include "survival/findMate.h"

#include "engine/components/Animation.h"
#include "engine/components/AudioSource.h"
#include "engine/core/FieldTypes.h"
#include "level/gameplay.h"

namespace prowl {

PROWL_COMPONENT(findMate) {
    r.field<&findMate::anim>("anim");
    r.field<&findMate::love>("love");
    r.field<&findMate::jashn>("jashn");
    r.field<&findMate::attackSound>("attackSound");
}

void findMate::start() {
    anim = getComponent<eng::Animation>();
    if (anim) anim->play("Idle");
}

void findMate::update() {
    if (!gameplay::find) return;
    if (anim) anim->play("Sweeming Leg");
    // Cleared at once, so neither the next frame nor another findMate updated later in this one
    // starts a second celebration.
    gameplay::find = false;
    if (love) love->setActive(true);
    if (jashn) jashn->setActive(true);
    if (auto* source = getComponent<eng::AudioSource>()) source->playOneShot(attackSound);
    startRoutine(loveEnd());
}

eng::Routine findMate::loveEnd() {
    co_await eng::Seconds(kCelebrationSeconds);
    if (love) love->setActive(false);
    if (auto* source = getComponent<eng::AudioSource>()) source->stop();
    if (jashn) jashn->setActive(false);
}

}  // namespace prowl
