#pragma once
// What the two civilian controllers (InocentHuman, idleinocent) share: the per-frame
// look-ups of the player, the camera and the "attack" objects, switching the linked
// creature's patrol to fleeing, and the scream check. The linked creature carries
// either ownAI + ownPatrollingAi or AIsetC + PatrollingAiC; one without either is
// simply left alone.

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Ref.h"

namespace eng {
class AudioSource;
class GameObject;
}  // namespace eng

namespace prowl::civilian {

inline constexpr float kCalmDistance = 20;   // farther than this the civilian calms down
inline constexpr float kPanicDistance = 18;  // nearer than this it panics
inline constexpr float kScreamLength = 2;    // seconds a scream may last
inline constexpr float kScreamRest = 7;      // then seconds before the next may start

// Fills the three look-ups; false when no object is tagged "Player".
bool findLinks(eng::Ref<eng::GameObject>& player, eng::Ref<eng::GameObject>& cam,
               std::vector<eng::Ref<eng::GameObject>>& enemies);
// Logs the designer error of a controller whose linked creature is not set. Checked once when
// the controller starts: a link that empties later is a creature that was killed, after
// which the controller simply has nothing to drive.
void checkLinked(const eng::Ref<eng::GameObject>& creature, const eng::GameObject& civilian, const char* component);
// Sets `Run` of the linked creature's patrol.
void setFleeing(eng::GameObject& creature, bool run);
// True when a scream should start now: an "attack" object has a silent audio source,
// no scream cycle runs (j == 0) and a scream clip is set.
bool shouldScream(const std::vector<eng::Ref<eng::GameObject>>& enemies, int j, const eng::AudioClipRef& scream);
// Plays `clip` as the source's own clip.
void playOn(eng::AudioSource* src, const eng::AudioClipRef& clip);

}  // namespace prowl::civilian
