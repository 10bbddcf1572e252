/*
 * Breaks a mesh into separate triangles and throws them along their normals under gravity. A click
 * or a call to Explode shatters the mesh once, seeds one velocity per triangle and schedules the
 * object's removal; later updates move the pieces. The steps share one layout: triangle t owns
 * vertices 3t to 3t + 2, which `shatter` sets up and `begin` and `step` rely on.
 */
#include "effects/MeshExplosion.h"

#include "engine/components/Rendering.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace prowl {

PROWL_COMPONENT(ExplodeOnClick) {
    r.field<&ExplodeOnClick::force>("force");
    r.field<&ExplodeOnClick::gravity>("gravity");
    r.field<&ExplodeOnClick::lifetime>("lifetime");
    r.field<&ExplodeOnClick::exploded>("exploded");
    r.method<&ExplodeOnClick::Explode>("Explode");
}

eng::Mesh MeshExplosion::shatter(const eng::Mesh& source) {
    eng::Mesh out;
    const int n = static_cast<int>(source.vertices.size());
    const bool hasUv = source.uv.size() == source.vertices.size();
    for (size_t t = 0; t + 2 < source.triangles.size(); t += 3) {
        const int a = source.triangles[t], b = source.triangles[t + 1], c = source.triangles[t + 2];
        // A triangle with an index outside the vertex list is dropped whole, so the output stays
        // at three vertices per triangle.
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        for (int idx : {a, b, c}) {
            out.triangles.push_back(static_cast<int>(out.vertices.size()));
            out.vertices.push_back(source.vertices[static_cast<size_t>(idx)]);
            if (hasUv) out.uv.push_back(source.uv[static_cast<size_t>(idx)]);
        }
    }
    out.recalculateNormals();
    return out;
}

void MeshExplosion::begin(const eng::Mesh& shattered, float force) {
    velocities_.clear();
    for (int t = 0; t < shattered.triangleCount(); ++t) {
        const eng::Vec3 a = shattered.vertices[static_cast<size_t>(t * 3)];
        const eng::Vec3 b = shattered.vertices[static_cast<size_t>(t * 3 + 1)];
        const eng::Vec3 c = shattered.vertices[static_cast<size_t>(t * 3 + 2)];
        eng::Vec3 normal = eng::Vec3::cross(b - a, c - a);
        const float len = normal.magnitude();
        // A triangle without area has no normal, so it gets the up direction instead of a division
        // by zero.
        normal = len > 0 ? normal / len : eng::Vec3::up();
        velocities_.push_back(normal * force);
    }
}

void MeshExplosion::step(eng::Mesh& shattered, float dt, float gravity) {
    const size_t pieces = std::min(velocities_.size(), static_cast<size_t>(shattered.triangleCount()));
    for (size_t p = 0; p < pieces; ++p) {
        // Velocity changes before position: from rest, with gravity 10 and dt 0.1, a piece falls
        // 0.1 in its first step.
        velocities_[p].y -= gravity * dt;
        for (size_t k = 0; k < 3; ++k) shattered.vertices[p * 3 + k] += velocities_[p] * dt;
    }
}

void ExplodeOnClick::onPointerDown() { Explode(); }

void ExplodeOnClick::Explode() {
    if (exploded) return;
    exploded = true;
    auto* filter = getComponent<eng::MeshFilter>();
    mesh_ = filter ? filter->mesh() : nullptr;
    if (mesh_) {
        *mesh_ = MeshExplosion::shatter(*mesh_);
        explosion_.begin(*mesh_, force);
    }
    // Scheduled even when there was no mesh to shatter.
    eng::destroy(&gameObject(), lifetime);
}

void ExplodeOnClick::update() {
    if (!exploded || !mesh_) return;
    explosion_.step(*mesh_, eng::time().deltaTime, gravity);
}

}  // namespace prowl
