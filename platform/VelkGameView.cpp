#include "platform/VelkGameView.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace prowl {

void VelkGameView::start() {
    eng::GameObject* canvas = eng::find("Canvas");
    eng::Transform* panel = canvas ? canvas->transform().find("AddtimesPanel") : nullptr;
    if (!panel) {
        // A scene without the panel leaves Skill empty rather than pointing at nothing.
        eng::Log::error("VelkGameView: no object \"Canvas\" with a child \"AddtimesPanel\" in the scene");
        return;
    }
    Skill = &panel->gameObject();
}

PROWL_COMPONENT(VelkGameView) {}

PROWL_STATIC(VelkGameView, Skill);
PROWL_STATICS_RESET(VelkGameView, { VelkGameView::Skill.reset(); });

}  // namespace prowl
