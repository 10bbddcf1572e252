#include "player/eat.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/Statics.h"
#include "survival/eatgameplay.h"

namespace prowl {

PROWL_COMPONENT(eat) { r.field<&eat::im>("im"); }
PROWL_STATICS_RESET(eat, { eat::press = false; });
PROWL_STATICS_KEEP(eat, { k.keep("press", eat::press); });

void eat::update() {
    if (!press || !im) return;
    im->setFillAmount(im->fillAmount() + kFillPerFrame);
    if (im->fillAmount() > kThreshold) {
        eatgameplay::end = true;
        press = !press;
        im->setFillAmount(0);
    }
}

void eat::onPointerDown() { press = !press; }
void eat::onPointerUp() { press = !press; }

}  // namespace prowl
