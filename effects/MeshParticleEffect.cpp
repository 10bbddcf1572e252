/*
 * Walks the object's hierarchy depth first and lists in `sources` the objects that have something
 * to draw. `awake` fills the list and `Refresh` rebuilds it; between those calls it does not
 * follow changes in the hierarchy.
 */
#include "effects/MeshParticleEffect.h"

#include "engine/components/Rendering.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"

namespace prowl {

PROWL_COMPONENT(MeshParticleEffect) {
    r.field<&MeshParticleEffect::emitting>("emitting");
    r.field<&MeshParticleEffect::rate>("rate");
    r.field<&MeshParticleEffect::color>("color");
    r.field<&MeshParticleEffect::sources>("sources");
    r.field<&MeshParticleEffect::refreshCount>("refreshCount");
    r.method<&MeshParticleEffect::Refresh>("Refresh");
}

namespace {
void collect(eng::GameObject& o, std::vector<eng::Ref<eng::GameObject>>& out) {
    // Inactive parts of the skin show nothing, so they emit nothing either.
    if (!o.activeSelf()) return;
    // One test for all three components, so an object carrying several is still listed once.
    if (o.getComponent<eng::Renderer>() || o.getComponent<eng::MeshFilter>() || o.getComponent<eng::PrimitiveShape>())
        out.emplace_back(&o);
    for (eng::Transform* child : o.transform().children()) collect(child->gameObject(), out);
}
}  // namespace

void MeshParticleEffect::awake() { bind(); }

void MeshParticleEffect::Refresh() {
    bind();
    // Binding in `awake` leaves the count at 0, so it tells explicit refreshes apart.
    ++refreshCount;
}

void MeshParticleEffect::bind() {
    // Without this, a second bind would append the same objects again.
    sources.clear();
    collect(gameObject(), sources);
}

}  // namespace prowl
