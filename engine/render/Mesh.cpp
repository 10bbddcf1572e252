#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace eng {

void Mesh::recalculateNormals() {
    const std::size_t n = vertices.size();
    // The face sums are kept per axis: the same additions in the same order as adding
    // Vec3s in place, without each one waiting on the previous partial store.
    thread_local std::vector<float> sums;
    sums.assign(3 * n, 0.f);
    float* sx = sums.data();
    float* sy = sx + n;
    float* sz = sy + n;
    const Vec3* v = vertices.data();
    const int* tri = triangles.data();
    const int count = static_cast<int>(n);
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const int a = tri[i], b = tri[i + 1], c = tri[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
        // The cross product's length is twice the area, which is the weighting we want.
        const Vec3 face = Vec3::cross(v[b] - v[a], v[c] - v[a]);
        sx[a] += face.x;
        sy[a] += face.y;
        sz[a] += face.z;
        sx[b] += face.x;
        sy[b] += face.y;
        sz[b] += face.z;
        sx[c] += face.x;
        sy[c] += face.y;
        sz[c] += face.z;
    }
    normals.resize(n);
    Vec3* out = normals.data();
    std::size_t k = 0;
#if defined(__SSE2__)
    // Four at a time; square root and division are exactly rounded in both forms, so
    // this gives the same bits as Vec3::normalized below.
    const __m128 tiny = _mm_set1_ps(1e-5f), one = _mm_set1_ps(1.f);
    for (; k + 4 <= n; k += 4) {
        const __m128 x = _mm_loadu_ps(sx + k), y = _mm_loadu_ps(sy + k), z = _mm_loadu_ps(sz + k);
        const __m128 m = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
        const __m128 ok = _mm_cmpgt_ps(m, tiny);
        const __m128 d = _mm_or_ps(_mm_and_ps(ok, m), _mm_andnot_ps(ok, one));
        alignas(16) float qx[4], qy[4], qz[4];
        _mm_store_ps(qx, _mm_and_ps(ok, _mm_div_ps(x, d)));
        _mm_store_ps(qy, _mm_and_ps(ok, _mm_div_ps(y, d)));
        _mm_store_ps(qz, _mm_and_ps(ok, _mm_div_ps(z, d)));
        for (int j = 0; j < 4; ++j) out[k + j] = {qx[j], qy[j], qz[j]};
    }
#endif
    for (; k < n; ++k) out[k] = Vec3(sx[k], sy[k], sz[k]).normalized();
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
            m.uv.push_back(
                {static_cast<float>(i) / static_cast<float>(cols), static_cast<float>(j) / static_cast<float>(rows)});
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
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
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
    m->settle();
    return std::make_shared<Mesh>(*m);
}

}  // namespace eng
