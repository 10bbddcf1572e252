/*
 * Drives a civilian and its linked creature by the distance between that creature and the player,
 * measured anew each frame. When the player is far, update stands the creature's AI down and
 * clears the latches i, j and z; when the player is near, each latch lets its sound or clip start
 * once. soundplay runs beside update and clears only j, which opens the way for the next scream.
 */
#include "ai/InocentHuman.h"

#include "ai/CivilianLinks.h"
#include "ai/PatrollingAiC.h"
#include "ai/ownPatrollingAi.h"
#include "engine/components/Animation.h"
#include "engine/components/AudioSource.h"
#include "engine/core/FieldTypes.h"

namespace prowl {

PROWL_COMPONENT(InocentHuman) {
    r.field<&InocentHuman::anim>("anim");
    r.field<&InocentHuman::player>("player").filledAtRunTime("found by tag");
    r.field<&InocentHuman::enemy>("enemy");
    r.field<&InocentHuman::cam>("cam").filledAtRunTime("found by tag");
    r.field<&InocentHuman::enemies>("enemies");
    r.field<&InocentHuman::dist>("dist");
    r.field<&InocentHuman::attackSound>("attackSound");
    r.field<&InocentHuman::attackSound1>("attackSound1");
    r.field<&InocentHuman::i>("i");
    r.field<&InocentHuman::j>("j");
    r.field<&InocentHuman::z>("z");
}

void InocentHuman::start() { civilian::checkLinked(enemy, gameObject(), "InocentHuman"); }

void InocentHuman::update() {
    using namespace civilian;
    if (!findLinks(player, cam, enemies)) return;
    if (!enemy) return;
    dist = eng::Vec3::distance(enemy->transform().position(), player->transform().position());
    auto* ownSrc = getComponent<eng::AudioSource>();
    auto* clips = getComponent<eng::Animation>();
    auto* own = enemy->getComponent<ownAI>();
    auto* set = enemy->getComponent<AIsetC>();
    auto* ownPatrol = own ? enemy->getComponent<ownPatrollingAi>() : nullptr;
    auto* setPatrol = set ? enemy->getComponent<PatrollingAiC>() : nullptr;

    // At a distance of 19 neither this branch nor the panic one runs: Run keeps its last value,
    // but the creature's AI is still switched on below.
    if (dist > kCalmDistance) {
        setFleeing(*enemy, false);
        if (clips && anim) clips->crossFade(anim->name);
        if (own) own->setEnabled(false);
        if (ownPatrol) ownPatrol->setEnabled(false);
        if (set) set->setEnabled(false);
        if (setPatrol) setPatrol->setEnabled(false);
        if (ownSrc) {
            ownSrc->clip = nullptr;
            ownSrc->stop();
        }
        // With the latches cleared, the next approach sounds the alarm and plays the run clip
        // afresh.
        i = j = z = 0;
        return;
    }
    if (dist < kPanicDistance) {
        setFleeing(*enemy, true);
        if (z == 0) {
            playOn(cam ? cam->getComponent<eng::AudioSource>() : nullptr, attackSound);
            z = 1;
        }
        if (shouldScream(enemies, j, attackSound1)) {
            startRoutine(soundplay());
            playOn(ownSrc, attackSound1);
            // Holds further screams back until soundplay clears it: a scream begun at 0 seconds is
            // stopped at 2, and the next may start from 9.
            j = 1;
        }
    }
    if (own) {
        own->setEnabled(true);
        if (i == 0) {
            if (clips) clips->play(kRunClip);
            i = 1;
        }
        if (ownPatrol) ownPatrol->setEnabled(true);
    }
    if (set) {
        set->setEnabled(true);
        if (setPatrol) setPatrol->setEnabled(true);
    }
}

eng::Routine InocentHuman::soundplay() {
    co_await eng::Seconds(civilian::kScreamLength);
    if (auto* src = getComponent<eng::AudioSource>()) src->stop();
    co_await eng::Seconds(civilian::kScreamRest);
    j = 0;
}

}  // namespace prowl
