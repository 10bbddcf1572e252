#include "effects/Enabled.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/World.h"
#include "engine/ui/UI.h"

namespace prowl {

PROWL_COMPONENT(Enabled) {}

void Enabled::update() {
    auto* image = getComponent<eng::Image>();
    if (!image) return;
    // The tag index, not findAllWithTag: hidden icons must be seen to hide the image.
    for (eng::GameObject* icon : eng::world().taggedObjects(kIconTag)) {
        if (icon->isDestroyed() || icon->name() != gameObject().name()) continue;
        image->setEnabled(icon->activeInHierarchy());
    }
}

}  // namespace prowl
