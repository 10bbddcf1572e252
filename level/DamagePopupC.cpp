/*
 * Draws a hit's number as a GUI label that climbs the screen: a routine raises the offset on a
 * timer, and each GUI pass projects the object's position and subtracts that offset.
 */
#include "level/DamagePopupC.h"

#include "engine/components/Camera.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/World.h"

namespace prowl {

PROWL_COMPONENT(DamagePopupC) {
    r.field<&DamagePopupC::targetScreenPosition>("targetScreenPosition");
    r.field<&DamagePopupC::damage>("damage");
    r.field<&DamagePopupC::fontStyle>("fontStyle");
    r.field<&DamagePopupC::duration>("duration");
    r.field<&DamagePopupC::glide>("glide");
}

void DamagePopupC::start() {
    eng::destroy(&gameObject(), duration);
    startRoutine(rise());
}

eng::Routine DamagePopupC::rise() {
    for (;;) {
        co_await eng::Seconds(kGlideStepSeconds);
        // At 0.03 seconds a step, about 16 steps fit into the default half second, lifting glide
        // from 50 to about 82.
        glide += kGlideStepPixels;
    }
}

void DamagePopupC::onGUI() {
    eng::Camera* cam = eng::Camera::main();
    if (!cam) return;
    targetScreenPosition = cam->worldToScreenPoint(transform().position());
    if (targetScreenPosition.z <= 0) return;  // behind the camera
    // The projected y grows upward and the label's y grows downward, hence the subtraction: on a
    // screen 1080 high, a point at 600 with glide 50 gives 430.
    const float y = static_cast<float>(eng::screen::height()) - targetScreenPosition.y - static_cast<float>(glide);
    eng::gui::label({targetScreenPosition.x - kLeftOffset, y, kBoxWidth, kBoxHeight}, damage, fontStyle);
}

}  // namespace prowl
