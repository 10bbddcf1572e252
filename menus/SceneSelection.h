#pragma once
// SceneSelection: the map-selection screen. The safari map is always open; the jungle map
// costs kJunglePrice points of the map score ("Totalscore", not the coin balance) once and is
// then open for good ("purchase", "ScoreMinus"). Too few points open a panel whose confirm
// button grants kVideoPoints on top of the stored score and shows the new score at once. Both maps store their choice
// under "SceneSelection" and open scene number kMapScene of the build list. No statics.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/UI.h"

namespace prowl {

class SceneSelection : public eng::Component {
public:
    static constexpr int kJunglePrice = 15000;
    static constexpr int kVideoPoints = 1000;
    static constexpr int kMapScene = 2;
    static constexpr const char* kSafari = "M1";
    static constexpr const char* kJungle = "M2";

    std::string Select;
    eng::Ref<eng::Text> scoretxt;
    eng::Ref<eng::GameObject> watchVideoPanel;
    eng::Ref<eng::GameObject> Lock;
    eng::Ref<eng::GameObject> price;
    int scorecount = 0;
    int purchase = 0;

    void start() override;
    void update() override;

    void safari();
    void jungle();
    void ifVideoWatched();
    void ifVideoNotWatched() {}
    void watchVideo();
    void NowatchVideo();
};

}  // namespace prowl
