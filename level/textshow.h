#pragma once
// textshow: types the current mission's briefing letter by letter, once per scene load.
// textComp holds one briefing text per mission (entry k - 1 for mission k); the chosen
// entry is emptied and retyped with a frame plus letterPause seconds after each letter.
//
// The mission number is the preference "Level" (written by the mission controller at
// level start); "CurrentLevel", which nothing in the game writes, is used only when
// "Level" is not set above 0. A number without a briefing types nothing. When typing
// starts, the objects of the other briefings are hidden, so one panel can hold them all.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/UI.h"

namespace prowl {

class textshow : public eng::Component {
public:
    float letterPause = 0.2f;
    std::string message;
    std::vector<eng::Ref<eng::Text>> textComp;
    int Currentlevel = 0;
    int i = 0;

    // The mission whose briefing is shown: "Level", else "CurrentLevel".
    static int briefingNumber();

    void start() override;
    void update() override;

    eng::Routine TypeText(eng::Ref<eng::Text> target);
};

}  // namespace prowl
