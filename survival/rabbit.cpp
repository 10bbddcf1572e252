/*
 * Polls a static flag each frame and shows the linked body; nothing here hides it again.
 */
#include "survival/rabbit.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/Statics.h"

namespace prowl {

PROWL_COMPONENT(rabbit) { r.field<&rabbit::rabbitRag>("rabbitRag"); }

PROWL_STATIC(rabbit, on);
PROWL_STATICS_RESET(rabbit, { rabbit::on = false; });

void rabbit::update() {
    if (on && rabbitRag) rabbitRag->setActive(true);
}

}  // namespace prowl
