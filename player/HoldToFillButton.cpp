/*
 * Advances the gauge by frames, not elapsed time, so a higher frame rate shortens the hold.
 */
#include "player/HoldToFillButton.h"

namespace prowl {

void HoldToFillButton::update() {
    if (!held_ || !im) return;
    im->setFillAmount(im->fillAmount() + kFillPerFrame);
    if (im->fillAmount() > threshold_) {
        filled();
        held_ = !held_;
        im->setFillAmount(0);
    }
}

}  // namespace prowl
