#pragma once
// FailCause: the failure panel's title names what brought the animal down. Each time the panel
// shows (onEnable) it reads the death record of the level's chosen animal (StatusC::death) and
// writes the text for its cause into `title` (this object's Text when empty): a creature's
// hit names the creature ("{killer}" in `creatureText` becomes its name), a damage area, the
// poison bog, anything else falls back to `fallText`. The texts are the designer's.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/UI.h"

namespace prowl {

struct DeathRecord;

class FailCause : public eng::Component {
public:
    static constexpr const char* kKiller = "{killer}";

    eng::Ref<eng::Text> title;
    std::string creatureText = "The {killer} got you!";
    std::string fightText = "Beaten in a fight!";  // a creature's hit whose creature has no name
    std::string hazardText = "The thorns got you!";
    std::string poisonText = "Poisoned by the bog!";
    std::string fallText = "You fell!";

    void onEnable() override;

    // The title for `death`; "WildDog" reads "Wild Dog".
    std::string textFor(const DeathRecord& death) const;
};

}  // namespace prowl
