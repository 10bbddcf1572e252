/*
 * Toggles the player between normal and ray-cast aiming, by key or by call. The mode lives in the
 * attack component, and the camera's target, height and lock are set to match it.
 */
#include "player/SwitchAimModeC.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "player/ARPGcameraC.h"
#include "player/AttackTriggerC.h"

namespace prowl {

PROWL_COMPONENT(SwitchAimModeC) {
    r.field<&SwitchAimModeC::targetHeightNormal>("targetHeightNormal");
    r.field<&SwitchAimModeC::targetHeightRayCast>("targetHeightRayCast");
    r.method<&SwitchAimModeC::SwitchMode>("SwitchMode");
}

void SwitchAimModeC::update() {
    if (eng::keys().keyDown("p")) SwitchMode();
}

void SwitchAimModeC::SwitchMode() {
    auto* atk = getComponent<AttackTriggerC>();
    ARPGcameraC* cam = atk && atk->Maincam ? atk->Maincam->getComponent<ARPGcameraC>() : nullptr;
    // Checked before anything is written, so the aiming mode never changes without its camera.
    if (!cam) {
        eng::Log::error("SwitchAimModeC on '" + gameObject().name() +
                        "': needs an AttackTriggerC whose Maincam carries an ARPGcameraC");
        return;
    }
    float height;
    bool lock;
    if (atk->aimingType == AimType::Raycast) {
        atk->aimingType = AimType::Normal;
        cam->target = &gameObject();
        height = targetHeightNormal;
        lock = false;
    } else {
        atk->aimingType = AimType::Raycast;
        // Without a zoom point the camera keeps its present target, while height and lock still
        // switch.
        if (atk->cameraZoomPoint) cam->target = atk->cameraZoomPoint;
        height = targetHeightRayCast;
        lock = true;
    }
    cam->targetHeight = height;
    cam->lockOn = lock;
}

}  // namespace prowl
