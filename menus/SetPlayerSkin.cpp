#include "menus/SetPlayerSkin.h"

#include <string>

#include "effects/MeshParticleEffect.h"
#include "engine/core/FieldTypes.h"
#include "engine/log/Log.h"
#include "engine/store/Stores.h"
#include "level/Keys.h"

namespace prowl {

PROWL_COMPONENT(SetPlayerSkin) {
    r.field<&SetPlayerSkin::Skins>("Skins");
    r.field<&SetPlayerSkin::choice>("choice");
}

void SetPlayerSkin::start() {
    choice = eng::prefs().getInt(keys::SetTexture);
    if (choice < 1) return;
    // The stored skin comes from another scene's shop; this level may list fewer skins.
    if (static_cast<size_t>(choice) >= Skins.size() || !Skins[static_cast<size_t>(choice)]) {
        eng::Log::error("SetPlayerSkin on '" + gameObject().name() + "': no skin object at index " +
                        std::to_string(choice) + " (Skins has " + std::to_string(Skins.size()) + ")");
        return;
    }
    // The animal's data shows skin 0; the chosen skin takes its place before the effect re-binds.
    for (size_t k = 0; k < Skins.size(); ++k)
        if (Skins[k]) Skins[k]->setActive(k == static_cast<size_t>(choice));
    if (auto* effect = Skins[static_cast<size_t>(choice)]->getComponent<MeshParticleEffect>()) effect->Refresh();
}

}  // namespace prowl
