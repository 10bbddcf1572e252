#pragma once
// MeshParticleEffect: the game's own small mesh-particle effect package. The component sits
// on a skin object and emits its particles from that object's meshes: the renderers, mesh
// filters and primitive shapes of the object and its children. A skin swap (SetPlayerSkin)
// changes what is visible on the object, so `Refresh()` binds the effect to the skin's shape
// again. The front end reads `sources` to place the particles. No statics.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vec.h"

namespace prowl {

class MeshParticleEffect : public eng::Component {
public:
    bool emitting = true;
    float rate = 20.f;  // particles per second
    eng::Color color = eng::Color::white();
    // Runtime: the objects the particles come from, and how often the effect was re-applied.
    std::vector<eng::Ref<eng::GameObject>> sources;
    int refreshCount = 0;

    void awake() override;
    // Re-applies the effect to this object's current skin (its meshes as they are now).
    void Refresh();

private:
    void bind();
};

}  // namespace prowl
