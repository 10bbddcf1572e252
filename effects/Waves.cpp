/*
 * Splits the wave into a cheap part per frame and a costly part per read. `update` copies the rest
 * shape once, stores the time and marks the mesh; `produce` later turns `height` and that time
 * into vertices and normals. `prepare` runs from `produce` when `height` has changed and groups
 * vertices that can share a noise sample.
 */
#include "effects/Waves.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/components/Rendering.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/data/Resources.h"
#include "engine/math/Elementary.h"
#include "engine/math/Mathf.h"

namespace prowl {

PROWL_COMPONENT(Waves) {
    r.field<&Waves::scale>("scale");
    r.field<&Waves::speed>("speed");
    r.field<&Waves::power>("power");
    r.field<&Waves::mesh>("mesh").filledAtRunTime("the object's own copy of its mesh");
    r.field<&Waves::height>("height");
}

void Waves::awake() {
    auto* filter = getComponent<eng::MeshFilter>();
    mesh = filter ? filter->mesh() : nullptr;
}

void Waves::prepare() {
    prepared_ = height;
    noisePoints_.clear();
    noiseIndex_.resize(height.size());
    std::unordered_map<uint64_t, uint32_t> seen;
    for (size_t i = 0; i < height.size(); ++i) {
        const eng::Vec3 p = height[i];
        // Keyed by the exact bits, so only truly equal inputs share a sample.
        uint32_t x, y;
        std::memcpy(&x, &p.x, sizeof x);
        std::memcpy(&y, &p.y, sizeof y);
        // x fills the high 32 bits and y the low ones, so two different pairs can't collide.
        const uint64_t key = (uint64_t{x} << 32) | y;
        auto [it, added] = seen.try_emplace(key, static_cast<uint32_t>(noisePoints_.size()));
        if (added) noisePoints_.push_back({p.x, p.y});
        noiseIndex_[i] = it->second;
    }
    noise_.resize(noisePoints_.size());
}

Waves::~Waves() {
    // The mesh can outlive this object, so it must stop waiting for a producer that is going away.
    if (auto m = marked_.lock()) m->pending.forget(this);
}

void Waves::update() {
    if (!mesh) return;
    if (!restTaken_) {
        // A separate copy is needed because `produce` overwrites the mesh's vertices; reading
        // those back as the rest shape would pile each wave on the last.
        height = mesh->vertices;
        restTaken_ = true;
    }
    time_ = static_cast<float>(eng::time().time);
    // If `mesh` was swapped, the old one must not go on waiting for this producer.
    if (auto m = marked_.lock(); m && m != mesh) m->pending.forget(this);
    mesh->pending.mark(this);
    marked_ = mesh;
}

void Waves::onDestroy() {
    // The last frame's surface stays in place for whoever still holds the mesh.
    if (auto m = marked_.lock()) m->settle();
}

void Waves::produce(eng::Mesh& target) {
    // Sizes are compared first, so `memcmp` stays within both arrays.
    if (height.size() != prepared_.size() ||
        (!height.empty() && std::memcmp(height.data(), prepared_.data(), height.size() * sizeof(eng::Vec3)) != 0))
        prepare();
    const float t = time_;
    const float drift = eng::mathf::sin(t * kNoiseDrift);
    for (size_t k = 0; k < noisePoints_.size(); ++k)
        noise_[k] = eng::mathf::perlinNoise(noisePoints_[k].x, noisePoints_[k].y + drift) * power;
    const float phase = t * speed;
    std::vector<eng::Vec3>& out = target.vertices;
    out.resize(height.size());
    for (size_t i = 0; i < height.size(); ++i) {
        const eng::Vec3 p = height[i];
        const float swell = eng::mathf::sin(phase + p.x + p.y + p.z) * scale;
        // With rest y 1, a swell of 5 and a ripple of 0.2 the vertex lands at 6.2; always starting
        // from the rest height keeps errors from adding up.
        out[i] = {p.x, p.y + swell + noise_[noiseIndex_[i]], p.z};
    }
    target.recalculateNormals();
}

}  // namespace prowl
