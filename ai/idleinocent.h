#pragma once
// idleinocent: a civilian that only panics and calms down (same 18/20 distances to the
// player as InocentHuman): in panic its linked creature's patrol flees and it screams
// while an "attack" object is silent; calm, its audio stops and the camera plays the
// nature ambience "naturesounds 1" once per calm period. It never switches AI on or off.

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace prowl {

class idleinocent : public eng::Component {
public:
    static constexpr const char* kAmbience = "naturesounds 1";

    eng::Ref<eng::GameObject> player;
    eng::Ref<eng::GameObject> enemy;
    eng::Ref<eng::GameObject> cam;
    std::vector<eng::Ref<eng::GameObject>> enemies;
    float dist = 0;
    eng::AudioClipRef attackSound;  // the ambience, loaded when first needed
    eng::AudioClipRef attackSound1;
    int i = 0;
    int j = 0;
    int z = 0;

    void start() override;
    void update() override;
    eng::Routine soundplay();

private:
    bool ambienceStarted_ = false;
    bool warnedNoAmbience_ = false;
};

}  // namespace prowl
