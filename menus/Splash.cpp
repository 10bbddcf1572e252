/*
 * Holds the splash for a fixed time in a coroutine started by start, then loads the next scene.
 */
#include "menus/Splash.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/World.h"

namespace prowl {

PROWL_COMPONENT(Splash) { r.method<&Splash::gotoscene1>("gotoscene1"); }

void Splash::start() { startRoutine(Wait()); }

eng::Routine Splash::Wait() {
    co_await eng::Seconds(kWaitSeconds);
    eng::world().loadScene(kNextScene);
}

}  // namespace prowl
