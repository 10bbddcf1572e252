/*
 * Fills the bar a step per frame and, near the end, swaps the waiting text for the tap prompt and
 * button.
 */
#include "menus/loading.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/World.h"

namespace prowl {

PROWL_COMPONENT(loading) {
    r.field<&loading::im>("im");
    r.field<&loading::tips>("tips");
    r.field<&loading::tapbtn>("tapbtn");
    r.field<&loading::loadingtxt>("loadingtxt");
    r.field<&loading::taptxt>("taptxt");
    r.method<&loading::runscene>("runscene");
}

namespace {
void showText(eng::Text* t, bool on) {
    if (t) t->gameObject().setActive(on);
}
}  // namespace

void loading::start() {
    if (tapbtn) tapbtn->setActive(false);
    showText(loadingtxt, true);
    showText(taptxt, false);
}

void loading::update() {
    // Without a bar the screen stays as start left it, with the button hidden.
    if (!im) return;
    // From an empty bar, 0.002 per update passes 0.99 after about 496 updates, roughly eight
    // seconds at 60 frames a second.
    im->setFillAmount(im->fillAmount() + kFillPerFrame);
    if (im->fillAmount() > kShowTapAbove) {
        showText(loadingtxt, false);
        showText(taptxt, true);
        if (tapbtn) tapbtn->setActive(true);
    }
}

void loading::runscene() { eng::world().loadScene(kNextScene); }

}  // namespace prowl
