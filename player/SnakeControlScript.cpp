/*
 * Copies axes and held buttons into a snake's Animator on each physics step. start finds the
 * Animator, and without one the step does nothing. Each name in kButtons is both an input button
 * and an Animator bool, so the two sides must be spelled alike.
 */
#include "player/SnakeControlScript.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"

namespace prowl {

PROWL_COMPONENT(SnakeControlScript) {
    r.field<&SnakeControlScript::animSpeed>("animSpeed");
    r.field<&SnakeControlScript::lookSmoother>("lookSmoother");
    r.field<&SnakeControlScript::anim>("anim");
    r.field<&SnakeControlScript::currentBaseState>("currentBaseState");
    r.field<&SnakeControlScript::col>("col").filledAtRunTime("the snake's own collider");
}

void SnakeControlScript::start() {
    anim = getComponent<eng::Animator>();
    col = getComponent<eng::CapsuleCollider>();
    // Two-layer snake rigs keep their upper-body layer at full weight.
    if (anim && anim->layerCount() == 2) anim->setLayerWeight(1, 1);
}

void SnakeControlScript::fixedUpdate() {
    if (!anim) return;
    eng::InputSource& in = eng::keys();
    anim->setFloat("Speed", in.axis("Vertical"));
    anim->setFloat("Direction", in.axis("Horizontal"));
    anim->speed = animSpeed;
    currentBaseState = anim->currentState(0);
    // Takes the held state, so a bool falls back to false on the first step after release.
    for (const char* b : kButtons) anim->setBool(b, in.button(b));
}

}  // namespace prowl
