#include "menus/FirstScript.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"

namespace prowl {

PROWL_COMPONENT(FirstScript) {}

PROWL_STATIC(FirstScript, instance);
PROWL_STATICS_RESET(FirstScript, { FirstScript::instance = nullptr; });

void FirstScript::awake() {
    // A destroyed first object reads as empty, so a new one may take its place.
    if (instance) return;
    instance = this;
    eng::world().dontDestroyOnLoad(&gameObject());
}

}  // namespace prowl
