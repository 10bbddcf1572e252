#pragma once
// ResumeOffer: the main menu's "Resume mission N". A front end that found an unfinished
// mission in the level journal sets `offered` (that mission's number) and `onResume` before
// the menu starts; the menu then shows its button labelled with the mission, and pressing it
// hands the resume to the front end, which builds the mission again where it stopped.
//
// Statics: `offered` and `onResume`, set by the front ends (reset for tests).

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/UI.h"

namespace prowl {

class ResumeOffer : public eng::Component {
public:
    static inline int offered = 0;
    static inline std::function<void()> onResume;

    eng::Ref<eng::GameObject> button;
    eng::Ref<eng::Text> label;

    void start() override;

    void ResumeMission();
};

}  // namespace prowl
