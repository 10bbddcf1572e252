#pragma once
// Our small mesh-explosion kit. MeshExplosion breaks a mesh into loose triangles
// and flies each one out along its face normal under gravity; ExplodeOnClick runs
// that on its object's own mesh copy when the object is clicked, and removes the
// object once the pieces have flown for `lifetime` seconds. The `destroy` prop
// looks the click-to-explode component up in the scene.

#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vec.h"
#include "engine/render/Mesh.h"

namespace prowl {

class MeshExplosion {
public:
    // Gives every triangle its own three vertices (and uvs) so it can fly alone;
    // triangles with indices outside the mesh are dropped.
    static eng::Mesh shatter(const eng::Mesh& source);

    // Starts the pieces of a shattered mesh: one velocity per triangle.
    void begin(const eng::Mesh& shattered, float force);
    // Moves every piece by its velocity and pulls it down by gravity.
    void step(eng::Mesh& shattered, float dt, float gravity);
    const std::vector<eng::Vec3>& velocities() const { return velocities_; }

private:
    std::vector<eng::Vec3> velocities_;
};

class ExplodeOnClick : public eng::Component {
public:
    float force = 4;  // speed each piece leaves with, units per second
    float gravity = 9.81f;
    float lifetime = 2;  // seconds the pieces fly before the object goes
    bool exploded = false;

    // A press on the object sets it off (ui::pointerDown or ui::tap on it).
    void onPointerDown() override;
    void update() override;
    void Explode();

private:
    MeshExplosion explosion_;
    eng::MeshRef mesh_;
};

}  // namespace prowl
