#pragma once
// Makes a water surface heave: every frame each vertex of the object's own mesh is
// lifted from its rest height by a sine swell plus Perlin ripples, and the normals
// are rebuilt. Coordinates are the mesh's own, so the pattern travels with the
// object. Rebuilds the whole vertex array each frame, so keep such meshes small.

#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vec.h"
#include "engine/render/Mesh.h"

namespace prowl {

class Waves : public eng::Component {
public:
    static constexpr float kNoiseDrift = 0.1f;  // how fast the ripple field slides, per second

    float scale = 10;
    float speed = 1;
    float power = 0.3f;
    eng::MeshRef mesh;
    std::vector<eng::Vec3> height;

    void awake() override;
    void update() override;

private:
    bool restTaken_ = false;
};

}  // namespace prowl
