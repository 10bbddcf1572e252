/*
 * Pays the meal reward by polling a static flag that instances of this component share, while a
 * destroy call made at start limits how long the object lives. The update that sees the flag
 * raised spawns the text, adds the coins and lowers the flag, in that order.
 */
#include "level/RespawnMonsterC.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/store/Stores.h"
#include "level/DamagePopupC.h"
#include "level/Keys.h"
#include "survival/eatgameplay.h"

namespace prowl {

PROWL_COMPONENT(RespawnMonsterC) {
    r.field<&RespawnMonsterC::pointName>("pointName");
    r.field<&RespawnMonsterC::delay>("delay");
    r.field<&RespawnMonsterC::randomPoint>("randomPoint");
    r.field<&RespawnMonsterC::popup>("popup");
    r.method<&RespawnMonsterC::popshow>("popshow");
}

void RespawnMonsterC::start() { startRoutine(lifetime()); }

eng::Routine RespawnMonsterC::lifetime() {
    // With the default delay of 3 the object goes after 8 seconds.
    eng::destroy(&gameObject(), delay + kRemovalExtra);
    co_await eng::Seconds(delay);
}

void RespawnMonsterC::update() {
    if (!eatgameplay::popshow) return;
    // The coins depend on the template being set, but not on the copy: they are added even when
    // the spawn fails or the copy has no DamagePopupC. The flag is lowered in either case.
    if (popup) {
        if (eng::GameObject* p = eng::instantiate(popup.get(), transform().position(), transform().rotation())) {
            if (auto* text = p->getComponent<DamagePopupC>()) text->damage = "Exp " + std::to_string(kMealExp);
            else eng::Log::error("RespawnMonsterC: popup '" + p->name() + "' has no DamagePopupC; no text shown");
        }
        eng::funds().add(keys::Coins, kMealCoins);
    }
    // Taken by the first reward component of the frame: one meal, one payment.
    eatgameplay::popshow = false;
}

}  // namespace prowl
