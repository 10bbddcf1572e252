/*
 * Turns the death record of the level's chosen animal into the failure title each time the panel
 * is enabled. The enable step walks from the level singleton to the animal to its StatusC, and a
 * gap anywhere on that path leaves the title's present text alone. Choosing the wording is kept
 * apart in a const method that depends only on the record and the designer's texts.
 */
#include "level/FailCause.h"

#include <cctype>

#include "engine/core/FieldTypes.h"
#include "level/StatusC.h"
#include "level/gameplay.h"

namespace prowl {

PROWL_COMPONENT(FailCause) {
    r.field<&FailCause::title>("title").filledAtRunTime("this object's Text when empty");
    r.field<&FailCause::creatureText>("creatureText");
    r.field<&FailCause::fightText>("fightText");
    r.field<&FailCause::hazardText>("hazardText");
    r.field<&FailCause::poisonText>("poisonText");
    r.field<&FailCause::fallText>("fallText");
}

namespace {

// "HoneyBadger" -> "Honey Badger": a capital after a small letter starts a new word.
std::string words(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // The character functions are undefined for negative values, which a plain char can hold,
        // so both characters are widened through unsigned char.
        const auto c = static_cast<unsigned char>(name[i]);
        // Only a small letter followed by a capital splits, so a run of capitals stays whole:
        // "NPCWolf" comes back unchanged.
        if (i > 0 && std::isupper(c) && std::islower(static_cast<unsigned char>(name[i - 1]))) out += ' ';
        out += name[i];
    }
    return out;
}

}  // namespace

std::string FailCause::textFor(const DeathRecord& death) const {
    switch (death.cause) {
        case DeathCause::Creature: {
            if (death.killerName.empty()) return fightText;
            std::string text = creatureText;
            // Only the first placeholder is replaced, and a text without one is returned as
            // written.
            if (size_t at = text.find(kKiller); at != std::string::npos)
                text.replace(at, std::string(kKiller).size(), words(death.killerName));
            return text;
        }
        case DeathCause::Hazard: return hazardText;
        case DeathCause::Poison: return poisonText;
        case DeathCause::None:
        case DeathCause::Fall: break;
    }
    return fallText;
}

void FailCause::onEnable() {
    // The Text found here is kept in title, so later enables skip the lookup.
    if (!title) title = getComponent<eng::Text>();
    eng::Text* text = title.get();
    gameplay* level = gameplay::ins.get();
    eng::GameObject* animal = level ? level->chosenAnimal() : nullptr;
    const StatusC* status = animal ? animal->getComponent<StatusC>() : nullptr;
    if (text && status) text->text = textFor(status->death);
}

}  // namespace prowl
