/*
 * Runs the den's resting actions. The panel follows a flag polled each frame, while sleep,
 * stayinDen and SitinDen each flip a toggle of their own and then use shared helpers to play clips
 * and switch components on or off. The toggles know nothing of each other yet act on the same mate
 * and child, so the latest call decides the family's state. References may be empty: start reports
 * the gaps and later steps skip them.
 */
#include "survival/InDen.h"

#include <string>

#include "ai/AIfriendC.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "player/PlayerAnimationC.h"
#include "survival/enterINDen.h"

namespace prowl {

// Registration reaches the private toggles so traces can read them.
struct InDenFields {
    static void add(eng::TypeBuilder<InDen>& r) {
        r.field<&InDen::Playeranim>("Playeranim").filledByTheScene("the level's animals");
        r.field<&InDen::sleepplayer>("sleepplayer");
        r.field<&InDen::stayFamily>("stayFamily");
        r.field<&InDen::Sit>("Sit");
        r.field<&InDen::Mateanim>("Mateanim").filledByTheScene("the level's animals");
        r.field<&InDen::Childanim>("Childanim").filledByTheScene("the level's animals");
        r.field<&InDen::mate>("mate").filledByTheScene("the level's animals");
        r.field<&InDen::child>("child").filledByTheScene("the level's animals");
        r.field<&InDen::player>("player").filledByTheScene("the level's animals");
        r.field<&InDen::pati>("pati").filledByTheScene("the level's panels");
        r.field<&InDen::cfpp1>("cfpp1").filledByTheScene("the level's panels");
        r.method<&InDen::sleep>("sleep");
        r.method<&InDen::stayinDen>("stayinDen");
        r.method<&InDen::SitinDen>("SitinDen");
    }
};

PROWL_COMPONENT(InDen) { InDenFields::add(r); }

namespace {

// Takes a missing clip player without complaint, so playAll still reaches the other animals when
// one is not linked.
void play(eng::Animation* a, const char* clip) {
    if (a) a->play(clip);
}

void enable(eng::Component* c, bool on) {
    if (c) c->setEnabled(on);
}

}  // namespace

void InDen::start() {
    // Every reference is scene set-up; name the missing ones once so a designer sees them.
    std::string missing;
    // The separator goes in only once the list has an entry, so two gaps read "mate, child".
    auto need = [&](bool set, const char* field) {
        if (!set) missing += std::string(missing.empty() ? "" : ", ") + field;
    };
    need(bool(Playeranim), "Playeranim");
    need(bool(Mateanim), "Mateanim");
    need(bool(Childanim), "Childanim");
    need(bool(mate), "mate");
    need(bool(child), "child");
    need(bool(player), "player");
    need(bool(pati), "pati");
    need(bool(cfpp1), "cfpp1");
    if (!missing.empty())
        eng::Log::error("InDen on '" + gameObject().name() + "': not set: " + missing + "; those steps are skipped");

    // Covers the time before the first update, which from then on sets the panel from the flag.
    if (pati) pati->setActive(false);
}

void InDen::update() {
    if (pati) pati->setActive(enterINDen::denEntrance);
}

void InDen::playAll(const char* clip) {
    play(Playeranim, clip);
    playFamily(clip);
}

void InDen::playFamily(const char* clip) {
    play(Mateanim, clip);
    play(Childanim, clip);
}

void InDen::enableFamily(bool on) {
    enable(mate, on);
    enable(child, on);
}

void InDen::sleep() {
    // Flipped before the test, so the first call, starting from false, takes the resting branch
    // and the second one wakes the animals.
    sleepplayer = !sleepplayer;
    if (sleepplayer) {
        if (cfpp1) cfpp1->setActive(false);
        playAll(kStartRest);
        // Only the second clip waits for the routine; the components below are switched off within
        // this same call.
        startRoutine(startsleep());
        enable(player, false);
        enableFamily(false);
    } else {
        if (cfpp1) cfpp1->setActive(true);
        playAll(kEndRest);
        enable(player, true);
        enableFamily(true);
    }
}

eng::Routine InDen::startsleep() {
    co_await eng::Seconds(kFallAsleep);
    // Not cancelled by waking: a quick double press still ends on "Go To Sleep".
    playAll(kGoToSleep);
}

void InDen::stayinDen() {
    // Only the mate and child rest here; the player's clip and components are left alone.
    stayFamily = !stayFamily;
    if (stayFamily) {
        playFamily(kStartRest);
        enableFamily(false);
    } else {
        enableFamily(true);
        playFamily(kEndRest);
    }
}

void InDen::SitinDen() {
    Sit = !Sit;
    if (Sit) {
        // Sitting plays on all three animals but switches off only the family's AIs.
        playAll(kSitRest);
        enableFamily(false);
    } else {
        enableFamily(true);
        playAll(kSitEnd);
    }
}

}  // namespace prowl
