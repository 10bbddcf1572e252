#include "player/Pick.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/Statics.h"

namespace prowl {

PROWL_COMPONENT(Pick) { r.field<&Pick::im>("im"); }
PROWL_STATICS_RESET(Pick, { Pick::PickAnimal = false; });
PROWL_STATICS_KEEP(Pick, { k.keep("PickAnimal", Pick::PickAnimal); });

void Pick::update() {
    if (!PickAnimal || !im) return;
    im->setFillAmount(im->fillAmount() + kFillPerFrame);
    if (im->fillAmount() > kThreshold) {
        PickAnimal = !PickAnimal;
        im->setFillAmount(0);
    }
}

void Pick::onPointerDown() { PickAnimal = !PickAnimal; }
void Pick::onPointerUp() { PickAnimal = !PickAnimal; }

}  // namespace prowl
