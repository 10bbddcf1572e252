// Rebuilt normals must be bit for bit the plain sum-then-normalise of area-weighted
// face normals, whatever the vertex count and however odd the triangle list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/render/Mesh.h"

using namespace eng;

namespace {

std::vector<Vec3> plainNormals(const Mesh& m) {
    std::vector<Vec3> out(m.vertices.size(), Vec3::zero());
    const int n = static_cast<int>(m.vertices.size());
    for (std::size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
        int a = m.triangles[i], b = m.triangles[i + 1], c = m.triangles[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        Vec3 face = Vec3::cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
        out[a] += face;
        out[b] += face;
        out[c] += face;
    }
    for (Vec3& v : out) v = v.normalized();
    return out;
}

}  // namespace

TEST(MeshNormals, SameBitsAsThePlainSum) {
    for (int cols : {1, 2, 5, 12}) {
        SCOPED_TRACE(cols);
        Mesh m = Mesh::makeGrid(cols, cols + 1, 0.7f);
        for (std::size_t i = 0; i < m.vertices.size(); ++i)
            m.vertices[i].y = std::sin(static_cast<float>(i) * 0.37f) * 0.3f + 1e-7f * static_cast<float>(i);
        // A vertex no triangle uses, a triangle with a repeated corner, one that folds
        // flat, bad indices and a trailing partial triangle.
        m.vertices.push_back({9, 9, 9});
        m.triangles.insert(m.triangles.end(), {1, 1, 2, 0, 0, 0, -1, 1, 2, 0, 1, 100000, 0, 1});
        m.recalculateNormals();
        const std::vector<Vec3> want = plainNormals(m);
        ASSERT_EQ(m.normals.size(), want.size());
        EXPECT_EQ(std::memcmp(m.normals.data(), want.data(), want.size() * sizeof(Vec3)), 0);
        EXPECT_EQ(m.normals.back(), Vec3::zero());
    }
    Mesh empty;
    empty.recalculateNormals();
    EXPECT_TRUE(empty.normals.empty());
}
