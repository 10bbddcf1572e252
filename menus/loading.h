#pragma once
// loading: the tap-to-continue screen. Its bar grows by a fixed amount every frame (not
// scaled by frame time); once the bar is almost full the "tap" text and the continue button
// appear, and the button (`runscene`) opens scene number kNextScene of the build list.
// No statics.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/UI.h"

namespace prowl {

class loading : public eng::Component {
public:
    static constexpr float kFillPerFrame = 0.002f;
    static constexpr float kShowTapAbove = 0.99f;
    static constexpr int kNextScene = 4;

    eng::Ref<eng::Image> im;
    std::vector<std::string> tips;
    eng::Ref<eng::GameObject> tapbtn;
    eng::Ref<eng::Text> loadingtxt;
    eng::Ref<eng::Text> taptxt;

    void start() override;
    void update() override;
    void runscene();
};

}  // namespace prowl
