/*
 * Measures the distance between the player and the linked creature each frame and switches that
 * creature's patrol between fleeing and calm wandering, with a scream or the camera's ambience to
 * match. update starts soundplay for a scream; the two share `j`, which soundplay clears once the
 * scream and its rest are over.
 */
#include "ai/idleinocent.h"

#include "ai/CivilianLinks.h"
#include "engine/components/AudioSource.h"
#include "engine/core/FieldTypes.h"
#include "engine/data/Resources.h"
#include "engine/log/Log.h"

namespace prowl {

PROWL_COMPONENT(idleinocent) {
    r.field<&idleinocent::player>("player").filledAtRunTime("found by tag");
    r.field<&idleinocent::enemy>("enemy");
    r.field<&idleinocent::cam>("cam").filledAtRunTime("found by tag");
    r.field<&idleinocent::enemies>("enemies");
    r.field<&idleinocent::dist>("dist");
    r.field<&idleinocent::attackSound>("attackSound").filledAtRunTime("the sound of the attacker it hears");
    r.field<&idleinocent::attackSound1>("attackSound1");
    r.field<&idleinocent::i>("i");
    r.field<&idleinocent::j>("j");
    r.field<&idleinocent::z>("z");
}

void idleinocent::start() { civilian::checkLinked(enemy, gameObject(), "idleinocent"); }

void idleinocent::update() {
    using namespace civilian;
    if (!findLinks(player, cam, enemies)) return;
    if (!enemy) return;
    dist = eng::Vec3::distance(enemy->transform().position(), player->transform().position());
    auto* ownSrc = getComponent<eng::AudioSource>();

    // Beyond 20 is calm and under 18 is panic; in between, at 19 say, neither branch runs and the
    // last mood holds, so a player at the edge causes no flicker.
    if (dist > kCalmDistance) {
        setFleeing(*enemy, false);
        if (ownSrc) {
            ownSrc->clip = nullptr;
            ownSrc->stop();
        }
        if (!ambienceStarted_) {
            attackSound = eng::resources().findSound(kAmbience);
            if (attackSound) {
                playOn(cam ? cam->getComponent<eng::AudioSource>() : nullptr, attackSound);
            } else if (!warnedNoAmbience_) {
                eng::Log::warning(std::string("idleinocent: no audio clip named \"") + kAmbience + "\"");
                warnedNoAmbience_ = true;
            }
            // Set even when the clip was not found, so the lookup runs once per calm period; panic
            // clears it again.
            ambienceStarted_ = true;
        }
        i = j = z = 0;
    } else if (dist < kPanicDistance) {
        setFleeing(*enemy, true);
        ambienceStarted_ = false;
        if (shouldScream(enemies, j, attackSound1)) {
            startRoutine(soundplay());
            playOn(ownSrc, attackSound1);
            j = 1;
        }
    }
}

eng::Routine idleinocent::soundplay() {
    co_await eng::Seconds(civilian::kScreamLength);
    // Fetched anew after the wait, since the source may have gone in the meantime.
    if (auto* src = getComponent<eng::AudioSource>()) src->stop();
    co_await eng::Seconds(civilian::kScreamRest);
    j = 0;
}

}  // namespace prowl
