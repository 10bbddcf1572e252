#pragma once
// Makes a water surface heave: every frame each vertex of the object's own mesh is
// lifted from its rest height by a sine swell plus Perlin ripples, and the normals
// are rebuilt. Coordinates are the mesh's own, so the pattern travels with the
// object. Rebuilds the whole vertex array for each frame shown, so keep such meshes
// small.
//
// Only a picture needs the heights, so a frame records its game time and marks the
// mesh as waiting; the vertices and normals are computed when the mesh is read
// (Mesh::settle), exactly as that frame would have computed them.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vec.h"
#include "engine/render/Mesh.h"

namespace prowl {

class Waves : public eng::Component, public eng::Producer<eng::Mesh> {
public:
    static constexpr float kNoiseDrift = 0.1f;  // how fast the ripple field slides, per second

    float scale = 10;
    float speed = 1;
    float power = 0.3f;
    eng::MeshRef mesh;
    std::vector<eng::Vec3> height;

    ~Waves();
    void awake() override;
    void update() override;
    void onDestroy() override;
    // Writes the heights and normals of the last frame that ran into `target`.
    void produce(eng::Mesh& target) override;

private:
    // Rebuilds the per-vertex tables from `height`.
    void prepare();

    bool restTaken_ = false;
    float time_ = 0;                   // game time of the last frame that ran
    std::weak_ptr<eng::Mesh> marked_;  // the mesh waiting for this producer
    // The rest shape the tables below were made from; a changed `height` is noticed.
    std::vector<eng::Vec3> prepared_;
    // The ripples depend on a vertex's rest x and y only, so vertices sharing those
    // (a flat grid has one row's worth) share one noise sample per frame.
    std::vector<eng::Vec2> noisePoints_;
    std::vector<uint32_t> noiseIndex_;  // per vertex: its entry in noisePoints_
    std::vector<float> noise_;          // per entry: this frame's ripple height
};

}  // namespace prowl
