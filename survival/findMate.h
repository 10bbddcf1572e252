#pragma once
// findMate: the courtship celebration of a potential mate. When the mission controller
// raises gameplay::find, the first mate to notice clears it, swims its legs, shows the
// two celebration effects with a sound, and ends the show 5 s later (loveEnd).

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace eng {
class Animation;
}

namespace prowl {

class findMate : public eng::Component {
public:
    static constexpr float kCelebrationSeconds = 5;

    eng::Ref<eng::Animation> anim;
    eng::Ref<eng::GameObject> love;
    eng::Ref<eng::GameObject> jashn;
    eng::AudioClipRef attackSound;

    void start() override;
    void update() override;

    eng::Routine loveEnd();
};

}  // namespace prowl
