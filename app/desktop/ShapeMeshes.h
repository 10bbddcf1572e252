#pragma once
// The triangle meshes the world is drawn with, built on the CPU: unit shapes for shape parts
// (box, sphere, capsule, cylinder) at several levels of detail, the blob-shadow disc, ground
// height fields, and what the renderer needs to know of a mesh from data (its bounds,
// whether it is a closed surface).
//
// Every mesh here winds its front faces clockwise seen from outside, so cross(b - a, c - a)
// points out, as the engine's meshes do (engine/render/Mesh.h). In the world's left-handed
// frame that is clockwise on screen too, so one front-face rule culls every back face.

#include <cstdint>
#include <vector>

#include "engine/math/Vec.h"
#include "engine/render/CameraMath.h"

namespace desk {

struct MeshVertex {
    eng::Vec3 p, n;
    eng::Color c = eng::Color::white();
};

struct MeshData {
    std::vector<MeshVertex> v;
    std::vector<uint32_t> i;
    void tri(uint32_t a, uint32_t b, uint32_t c) { i.insert(i.end(), {a, b, c}); }
};

// Levels of detail of the round shapes, finest first. A level is a number of segments
// around the shape's axis (and, for spheres and capsules, rings from pole to pole).
inline constexpr int kLevels = 4;
inline constexpr int kSphereSegments[kLevels] = {20, 12, 8, 4};
inline constexpr int kSphereRings[kLevels] = {12, 6, 4, 2};
inline constexpr int kCircleSegments[kLevels] = {24, 12, 8, 4};  // cylinders and discs
// How far, in pixels, a coarser outline may fall inside the true one.
inline constexpr float kOutlineTolerancePx = 0.35f;

// The coarsest level whose polygon of `segments[level]` sides around a circle of
// `radiusPx` pixels stays within kOutlineTolerancePx of the circle.
int levelForRadius(float radiusPx, const int (&segments)[kLevels]);

// A unit cube centred on the origin, a flat normal per face.
MeshData boxMesh();
// A sphere of diameter 1 stretched into a capsule: between the two half-spheres a
// cylinder `straight` long (0 gives a sphere).
MeshData capsuleMesh(float straight, int segments, int rings);
// Diameter 1, height 1, along y, with flat caps.
MeshData cylinderMesh(int segments);
// A disc of diameter 1 on y = 0 facing up, opaque at the centre and fading to alpha 0 at
// the rim (soft blob shadows).
MeshData discMesh(int segments);
// A cols x rows grid of heights (row-major, `cell` apart) from its corner, facing up,
// coloured by height and slope from `tint`. Empty when the field is malformed.
MeshData heightFieldMesh(int cols, int rows, float cell, const std::vector<float>& heights, eng::Color tint);

// How far from `eye` the farthest corner of the box `centre` +- `half` lies once `model`
// places it: no point of a mesh within those bounds lies farther. A large flat box (the ground) reaches far less far
// than its bounding sphere.
float farthestCorner(const eng::Mat4& model, eng::Vec3 centre, eng::Vec3 half, eng::Vec3 eye);

// Whether the triangles close a surface: every edge, with vertices told apart by position,
// is met once in each direction. A closed mesh shows only its outer faces.
bool isClosed(const std::vector<eng::Vec3>& positions, const std::vector<uint32_t>& triangles);

}  // namespace desk
