/*
 * Keeps the first component to awake as the shared instance and makes later ones destroy
 * themselves.
 */
#include "platform/Admanager.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"

namespace prowl {

void Admanager::awake() {
    // Comparing with this spares the holder itself.
    if (Instance && Instance.get() != this) {
        eng::destroy(static_cast<eng::Component*>(this));
        return;
    }
    Instance = this;
}

PROWL_COMPONENT(Admanager) {}

PROWL_STATIC(Admanager, Instance);
PROWL_STATICS_RESET(Admanager, { Admanager::Instance.reset(); });

}  // namespace prowl
