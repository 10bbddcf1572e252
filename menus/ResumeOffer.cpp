/*
 * Decides once, when the menu starts, whether to offer a resume, and forwards the button press to
 * the `onResume` callback.
 */
#include "menus/ResumeOffer.h"

#include <string>

#include "engine/core/FieldTypes.h"
#include "engine/core/Statics.h"
#include "engine/log/Log.h"

namespace prowl {

PROWL_COMPONENT(ResumeOffer) {
    r.field<&ResumeOffer::button>("button");
    r.field<&ResumeOffer::label>("label");
    r.method<&ResumeOffer::ResumeMission>("ResumeMission");
}

PROWL_STATICS_RESET(ResumeOffer, {
    ResumeOffer::offered = 0;
    ResumeOffer::onResume = nullptr;
});

void ResumeOffer::start() {
    // Both statics are needed: a mission number without a callback would show a button that could
    // do nothing.
    const bool shown = offered > 0 && onResume;
    if (eng::Text* t = label.get(); t && shown) t->text = "RESUME MISSION " + std::to_string(offered);
    if (eng::GameObject* b = button.get()) b->setActive(shown);
}

void ResumeOffer::ResumeMission() {
    // Tested again because the statics can change after start.
    if (offered <= 0 || !onResume) {
        eng::Log::warning("ResumeOffer: no mission to resume");
        return;
    }
    onResume();
}

}  // namespace prowl
