#pragma once
// InocentHuman: a civilian that panics when the player comes within 18 of its linked
// creature `enemy` and calms down beyond 20 (between the two it keeps its mode). In
// panic the creature's patrol flees, the camera sounds the alarm once and the civilian
// screams while an "attack" object is silent; calm, it plays `anim`, stops its audio and
// stands the creature's AI down. Within 20 it switches the creature's AI on and plays
// "Run" once per panic. Runs every frame on its own; nothing calls it. Once its creature is
// killed it has nothing left to drive.

#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace prowl {

class InocentHuman : public eng::Component {
public:
    static constexpr const char* kRunClip = "Run";

    eng::ClipRef anim;
    eng::Ref<eng::GameObject> player;
    eng::Ref<eng::GameObject> enemy;
    eng::Ref<eng::GameObject> cam;
    std::vector<eng::Ref<eng::GameObject>> enemies;
    float dist = 0;
    eng::AudioClipRef attackSound;
    eng::AudioClipRef attackSound1;
    int i = 0;
    int j = 0;
    int z = 0;

    void start() override;
    void update() override;
    eng::Routine soundplay();
};

}  // namespace prowl
