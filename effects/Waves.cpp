#include "effects/Waves.h"

#include <cmath>

#include "engine/components/Rendering.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/data/Resources.h"
#include "engine/math/Mathf.h"

namespace prowl {

PROWL_COMPONENT(Waves) {
    r.field<&Waves::scale>("scale");
    r.field<&Waves::speed>("speed");
    r.field<&Waves::power>("power");
    r.field<&Waves::mesh>("mesh");
    r.field<&Waves::height>("height");
}

void Waves::awake() {
    auto* filter = getComponent<eng::MeshFilter>();
    mesh = filter ? filter->mesh() : nullptr;
}

void Waves::update() {
    if (!mesh) return;
    if (!restTaken_) {
        height = mesh->vertices;
        restTaken_ = true;
    }
    const float t = static_cast<float>(eng::time().time);
    const float drift = std::sin(t * kNoiseDrift);
    std::vector<eng::Vec3> moved(height.size());
    for (size_t i = 0; i < height.size(); ++i) {
        const eng::Vec3 p = height[i];
        const float swell = std::sin(t * speed + p.x + p.y + p.z) * scale;
        moved[i] = {p.x, p.y + swell + eng::mathf::perlinNoise(p.x, p.y + drift) * power, p.z};
    }
    mesh->vertices = std::move(moved);
    mesh->recalculateNormals();
}

}  // namespace prowl
