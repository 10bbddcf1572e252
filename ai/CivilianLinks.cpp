/*
 * Helpers for a civilian controller that keep no state of their own: the caller passes in its
 * references, its enemy list and its scream counter. findLinks refills the references and the list
 * first, since the distance and scream checks work on them. setFleeing then writes a flag that the
 * creature's patrol reads in its own update. shouldScream only answers, so the caller must set its
 * counter itself.
 */
#include "ai/CivilianLinks.h"

#include "ai/PatrollingAiC.h"
#include "ai/ownPatrollingAi.h"
#include "engine/components/AudioSource.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace prowl::civilian {

bool findLinks(eng::Ref<eng::GameObject>& player, eng::Ref<eng::GameObject>& cam,
               std::vector<eng::Ref<eng::GameObject>>& enemies) {
    player = eng::findWithTag("Player");
    cam = eng::findWithTag("MainCamera");
    enemies.clear();
    for (eng::GameObject* o : eng::world().taggedObjects("attack"))
        if (o->activeInHierarchy()) enemies.emplace_back(o);
    return static_cast<bool>(player);
}

void checkLinked(const eng::Ref<eng::GameObject>& creature, const eng::GameObject& civilian, const char* component) {
    if (!creature) eng::Log::error(civilian.name() + ": " + component + " has no linked creature (enemy)");
}

void setFleeing(eng::GameObject& creature, bool run) {
    if (creature.getComponent<ownAI>()) {
        if (auto* p = creature.getComponent<ownPatrollingAi>()) p->Run = run;
    }
    if (creature.getComponent<AIsetC>()) {
        if (auto* p = creature.getComponent<PatrollingAiC>()) p->Run = run;
    }
}

bool shouldScream(const std::vector<eng::Ref<eng::GameObject>>& enemies, int j, const eng::AudioClipRef& scream) {
    if (j != 0 || !scream) return false;
    for (const auto& e : enemies) {
        if (!e) continue;
        // An "attack" object without an audio source cannot be listened to.
        auto* src = e->getComponent<eng::AudioSource>();
        // Silent means that no clip is assigned: a source whose clip has played to its end still
        // counts as sounding.
        if (src && !src->clip) return true;
    }
    return false;
}

void playOn(eng::AudioSource* src, const eng::AudioClipRef& clip) {
    if (!src || !clip) return;
    src->clip = clip;
    src->play();
}

}  // namespace prowl::civilian
