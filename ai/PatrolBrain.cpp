// The shared wander logic of ownPatrollingAi and PatrollingAiC (see PatrolBrain.h).
#include "ai/PatrolBrain.h"

#include "ai/PatrollingAiC.h"
#include "ai/ownPatrollingAi.h"
#include "engine/components/Animation.h"
#include "engine/components/Physics.h"
#include "engine/core/Time.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"

namespace prowl {

template <class D, class AI>
void PatrolBrain<D, AI>::start() {
    D& s = self();
    controller_ = getComponent<eng::CharacterController>();
    s.ai = getComponent<AI>();
    if (!s.ai) {
        eng::Log::error(gameObject().name() + ": the patrol needs its combat AI on the same object");
        s.mainModel = &gameObject();
        return;
    }
    // mainModel and animator have fallbacks because the combat AI fills them in its own start,
    // which may not have run yet.
    s.mainModel = s.ai->mainModel ? s.ai->mainModel.get() : &gameObject();
    s.useStateMachine = s.ai->useStateMachine;
    s.copyClips(*s.ai);
    if (s.useStateMachine)
        s.animator = s.ai->animator ? s.ai->animator.get() : s.mainModel->template getComponent<eng::Animator>();
}

template <class D, class AI>
eng::Animation* PatrolBrain<D, AI>::legacy() const {
    const D& s = static_cast<const D&>(*this);
    return s.mainModel ? s.mainModel->template getComponent<eng::Animation>() : nullptr;
}

template <class D, class AI>
void PatrolBrain<D, AI>::RandomTurning() {
    D& s = self();
    eng::Vec3 e = transform().eulerAngles();
    e.y = float(eng::Random::global().range(0, kHeadings));
    transform().setEulerAngles(e);
    if (s.movingAnimation) {
        if (s.useStateMachine) {
            if (s.animator) s.animator->setBool("run", true);
        } else {
            s.legacyLeg(legacy());
        }
    } else if (s.useStateMachine && s.animator) {
        s.animator->setBool("run", true);
    }
    // Restarting the clock together with the state gives the new leg its full moveDuration.
    s.wait = 0;
    s.state = 1;
}

template <class D, class AI>
void PatrolBrain<D, AI>::update() {
    D& s = self();
    // Run breaks off whatever leg is under way, even while the gate below is closed. The latch i
    // keeps this to one turn, as a new heading every frame would leave the creature spinning.
    if (s.Run && s.i == 0) {
        RandomTurning();
        s.i = 1;
    }
    // Without its combat AI the patrol has nothing to wait on; it stands still.
    if (!s.ai || !s.gateOpen(s.ai->followState)) return;
    float dt = eng::time().deltaTime;
    if (s.state == 1 && controller_) controller_->move(transform().forward() * (s.speed * dt));
    // The clock is read before it is advanced: with an idleDuration of 2 and frames of 0.5
    // seconds, wait reads 0, 0.5, 1, 1.5 and then 2, so the fifth frame turns. The walk starts one
    // frame later, since the move stands above.
    if (s.wait >= s.idleDuration && s.state == 0) RandomTurning();
    if (s.wait >= s.moveDuration && s.state == 1) {
        if (s.useStateMachine) {
            if (s.animator) s.animator->setBool("run", false);
        } else if (s.idleAnimation) {
            if (eng::Animation* a = legacy()) a->crossFade(s.idleAnimation->name, kFade);
        }
        s.wait = 0;
        s.state = 0;
    }
    // Reached only with the gate open, so a closed gate also stops the clock and the leg resumes
    // with the time it had left.
    s.wait += dt;
}

// Each patrol is bound to the one combat AI type that it looks for in start.
template class PatrolBrain<ownPatrollingAi, ownAI>;
template class PatrolBrain<PatrollingAiC, AIsetC>;

}  // namespace prowl
