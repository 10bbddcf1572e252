#pragma once
// SetPlayerSkin: in a level, applies the skin chosen in the shop. When it starts it reads
// "setTexture" into `choice`; for any skin but the first it shows `Skins[choice]`, hides the
// other skins, and refreshes the mesh-particle effect on the chosen one, so the effect follows
// the skin that is now shown. Skin 0 is what the data shows already. No statics.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace prowl {

class SetPlayerSkin : public eng::Component {
public:
    std::vector<eng::Ref<eng::GameObject>> Skins;
    int choice = 0;

    void start() override;
};

}  // namespace prowl
