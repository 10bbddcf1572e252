#pragma once
// PatrolBrain: the wander logic that ownPatrollingAi (next to ownAI) and PatrollingAiC
// (next to AIsetC) share: stand for idleDuration, walk straight ahead for moveDuration
// on a random whole-degree heading, stand again; `Run` (set by the civilians) turns it
// into fleeing with 0.1 s pauses. CRTP base that holds the fields both share
// (PatrolFields); the component declares its own clip and speeds, registers its fields in
// its own order and supplies
//
//   void copyClips(const AI&);          clips taken from the combat AI at start
//   bool gateOpen(AIState) const;       whether the combat AI leaves the creature to wander
//   void legacyLeg(eng::Animation*);    step 2 of RandomTurning without the state machine
//
// Instantiated for both components in PatrolBrain.cpp.

#include "ai/AIState.h"
#include "ai/PatrolFields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace eng {
class Animation;
class CharacterController;
}  // namespace eng

namespace prowl {

template <class D, class AI>
class PatrolBrain : public eng::Component, public PatrolFields<AI> {
public:
    static constexpr float kFleePause = 0.1f;  // pause between fleeing legs, seconds
    static constexpr float kFade = 0.2f;
    static constexpr int kHeadings = 360;  // headings are whole degrees 0..359

    void start() override;
    void update() override;
    // Begins a leg on a new random heading.
    void RandomTurning();

protected:
    D& self() { return static_cast<D&>(*this); }
    eng::Animation* legacy() const;

private:
    eng::Ref<eng::CharacterController> controller_;
};

}  // namespace prowl
