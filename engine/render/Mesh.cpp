#include "engine/render/Mesh.h"

#include <algorithm>

namespace eng {

void Mesh::recalculateNormals() {
    normals.assign(vertices.size(), Vec3::zero());
    const int n = static_cast<int>(vertices.size());
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        int a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        // The cross product's length is twice the area, which is the weighting we want.
        Vec3 face = Vec3::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += face;
        normals[b] += face;
        normals[c] += face;
    }
    for (Vec3& v : normals) v = v.normalized();
}

Vec3 Mesh::boundsMin() const {
    if (vertices.empty()) return Vec3::zero();
    Vec3 r = vertices.front();
    for (const Vec3& v : vertices) r = {std::min(r.x, v.x), std::min(r.y, v.y), std::min(r.z, v.z)};
    return r;
}

Vec3 Mesh::boundsMax() const {
    if (vertices.empty()) return Vec3::zero();
    Vec3 r = vertices.front();
    for (const Vec3& v : vertices) r = {std::max(r.x, v.x), std::max(r.y, v.y), std::max(r.z, v.z)};
    return r;
}

Mesh Mesh::makeGrid(int cols, int rows, float cellSize) {
    cols = std::max(cols, 1);
    rows = std::max(rows, 1);
    Mesh m;
    const int stride = cols + 1;
    const float x0 = -0.5f * static_cast<float>(cols) * cellSize;
    const float z0 = -0.5f * static_cast<float>(rows) * cellSize;
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= cols; ++i) {
            m.vertices.push_back({x0 + static_cast<float>(i) * cellSize, 0, z0 + static_cast<float>(j) * cellSize});
            m.uv.push_back({static_cast<float>(i) / static_cast<float>(cols),
                            static_cast<float>(j) / static_cast<float>(rows)});
            m.normals.push_back(Vec3::up());
        }
    }
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < cols; ++i) {
            int a = j * stride + i, b = a + stride, c = a + 1, d = b + 1;
            // (a, +z, +x) winds so the face normal is +y.
            m.triangles.insert(m.triangles.end(), {a, b, c, c, b, d});
        }
    }
    return m;
}

Mesh Mesh::makeBox(Vec3 size) {
    Mesh m;
    const Vec3 h = size * 0.5f;
    // Each face: outward normal n and in-plane axes u, v with cross(v, u) = n.
    struct Face {
        Vec3 n, u, v;
    };
    const Face faces[] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Face& f : faces) {
        int base = static_cast<int>(m.vertices.size());
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        for (const auto& c : corners) {
            m.vertices.push_back(Vec3::scale(f.n + f.u * c[0] + f.v * c[1], h));
            m.uv.push_back({(c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f});
            m.normals.push_back(f.n);
        }
        // corner 1 lies along +v from corner 0, corner 2 along +u: cross(v, u) = n.
        m.triangles.insert(m.triangles.end(), {base, base + 1, base + 2, base + 2, base + 1, base + 3});
    }
    return m;
}

MeshRef ownCopy(const MeshRef& m) {
    if (!m) return nullptr;
    if (m.use_count() == 1) return m;
    return std::make_shared<Mesh>(*m);
}

}  // namespace eng
