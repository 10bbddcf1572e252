#pragma once
// Triangle meshes: positions, uvs, normals and an index list (three per triangle,
// front faces wound clockwise seen from outside, so cross(b - a, c - a) points out).
// Meshes are shared (MeshRef); ownCopy gives a caller a mesh it alone may modify.
// A mesh can be animated on demand (OnDemand.h): whoever reads its contents calls
// settle() first.

#include <memory>
#include <vector>

#include "engine/math/Vec.h"
#include "engine/render/OnDemand.h"

namespace eng {

struct Mesh {
    std::vector<Vec3> vertices;
    std::vector<Vec2> uv;
    std::vector<Vec3> normals;
    std::vector<int> triangles;
    // Producers whose latest result the contents still wait for.
    OnDemand<Mesh> pending;

    // Brings the contents up to date; call it before reading them.
    void settle() { pending.settle(*this); }

    // Per vertex: the normalised sum of the face normals of its triangles, each weighted
    // by the face's area. Triangles with out-of-range indices are skipped.
    void recalculateNormals();
    int triangleCount() const { return static_cast<int>(triangles.size() / 3); }
    // Axis-aligned bounds of the vertices; both zero for an empty mesh.
    Vec3 boundsMin() const;
    Vec3 boundsMax() const;

    // A flat cols × rows grid of square cells on y = 0, centred on the origin, facing up,
    // with uvs running 0..1 along x and z. Counts below 1 are raised to 1.
    static Mesh makeGrid(int cols, int rows, float cellSize);
    // A box centred on the origin: 4 vertices per face so each face has flat normals.
    static Mesh makeBox(Vec3 size);
};

using MeshRef = std::shared_ptr<Mesh>;

// `m` itself when nobody else holds it, otherwise a fresh copy; null stays null.
MeshRef ownCopy(const MeshRef& m);

}  // namespace eng
